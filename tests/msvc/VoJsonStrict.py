"""Reads a JSON file strictly: well-formed UTF-8 throughout, one JSON text that is an
object, no member name twice in an object, no NaN or Infinity, no lone surrogate in a
string, and a line feed at the end. Prints what is wrong and exits 1, else exits 0.

Usage: python3 VoJsonStrict.py FILE
"""

import json
import sys


def refuse_constant(name):
    raise ValueError("the non-JSON constant " + name)


def unique_members(pairs):
    names = [name for name, _ in pairs]
    for name in names:
        if names.count(name) > 1:
            raise ValueError("the member " + repr(name) + " appears twice in one object")
    return dict(pairs)


def check_strings(value, where):
    if isinstance(value, str):
        try:
            value.encode("utf-8")
        except UnicodeEncodeError:
            raise ValueError("a string at " + where + " holds a lone surrogate")
    elif isinstance(value, dict):
        for name, member in value.items():
            check_strings(name, where + " (a member name)")
            check_strings(member, where + "." + name)
    elif isinstance(value, list):
        for index, item in enumerate(value):
            check_strings(item, where + "[" + str(index) + "]")


def main():
    with open(sys.argv[1], "rb") as stream:
        raw = stream.read()
    try:
        text = raw.decode("utf-8", errors="strict")
        if not text.endswith("\n"):
            raise ValueError("the text does not end with a line feed")
        document = json.loads(text, object_pairs_hook=unique_members,
                              parse_constant=refuse_constant)
        if not isinstance(document, dict):
            raise ValueError("the text is no JSON object")
        check_strings(document, "$")
    except ValueError as error:  # UnicodeDecodeError and JSONDecodeError are ValueErrors
        print(str(error))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
