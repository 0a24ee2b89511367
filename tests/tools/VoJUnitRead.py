"""Reads the host program's JUnit report with junitparser, as a build server's reader
does, checks what every such reader relies on, and prints each failed case on a line.

    python3 VoJUnitRead.py REPORT EARLIEST LATEST

EARLIEST and LATEST (ISO 8601) bound the run: each suite's timestamp must lie between
them (to the second). Every suite and case must have a time in seconds, a suite's the
sum of its cases'; case names must be relative paths with '/' (no backslash, no root);
a failure's message is one line. Prints "SUITE|CASE|TYPE|MESSAGE" per failed case; exits
with 1 and the reason on standard error when a check fails.
"""

import datetime
import sys

from junitparser import Failure, JUnitXml


def fail(text):
    sys.stderr.write("VoJUnitRead: " + text + "\n")
    sys.exit(1)


def main():
    report, earliest, latest = sys.argv[1:4]
    earliest = datetime.datetime.fromisoformat(earliest).replace(microsecond=0)
    latest = datetime.datetime.fromisoformat(latest)
    xml = JUnitXml.fromfile(report)
    suites = list(xml)
    if not suites:
        fail("no test suite")
    for suite in suites:
        if suite.timestamp is None or suite.time is None:
            fail("suite %s has no timestamp or time" % suite.name)
        stamp = datetime.datetime.fromisoformat(suite.timestamp)
        if not earliest <= stamp <= latest:
            fail("suite %s has the timestamp %s, outside the run (%s to %s)"
                 % (suite.name, suite.timestamp, earliest, latest))
        cases = list(suite)
        if len(cases) != suite.tests:
            fail("suite %s counts %d tests and holds %d" % (suite.name, suite.tests, len(cases)))
        total = 0.0
        for case in cases:
            if case.time is None or case.time < 0:
                fail("case %s has no time" % case.name)
            total += case.time
            if "\\" in case.name or case.name.startswith("/") or case.name[1:2] == ":":
                fail("case %s is not named by a relative path with '/'" % case.name)
            for result in case.result:
                if not isinstance(result, Failure):
                    fail("case %s has a result other than a failure" % case.name)
                if not result.message or "\n" in result.message:
                    fail("case %s has no one-line message: %r" % (case.name, result.message))
                print("%s|%s|%s|%s" % (suite.name, case.name, result.type, result.message))
        # Each time has three decimals, so the sum may differ by a rounding per case.
        if abs(total - suite.time) > 0.0005 * (len(cases) + 1):
            fail("suite %s takes %s s, its cases %s s" % (suite.name, suite.time, total))


if __name__ == "__main__":
    main()
