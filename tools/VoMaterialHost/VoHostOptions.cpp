/*
 * Reads the command line into the options and decides whether to run, print help or the version,
 * or refuse. The parser walks the arguments once: SplitOption separates a joined value, and
 * TakeValue and its callers may move the index on over a separate one. Checks that need the whole
 * line, such as options that depend on each other and whether the directories exist, come after
 * the loop, once the defaults are filled in. The first fault ends parsing with one message. The
 * help text is also data: suggestions for a misspelt option are drawn from it.
 */
#include "VoHostOptions.h"

#include "VoHostSystem.h"

#include <algorithm>

namespace
{
// Empty when kPath names a directory, else what follows the path in the message: that it
// is no directory, or the system's own text when the path cannot be reached (one that
// does not exist: "No such file or directory").
std::string DirectoryFault(std::string kPath)
{
    // Slashes separate on every platform, as backslashes do for the engine's users.
    std::replace(kPath.begin(), kPath.end(), '\\', '/');
    // Works on its own copy of the path, so the spelling shown in messages stays as the user typed
    // it.
    return VoGetHostDirectoryFault(kPath);
}

// One option as given: "--name", "--name=value" (kName and its inline value) or "-h".
struct Option
{
    std::string m_kName;
    // Tells "--name=", whose value is empty, from "--name", whose value is the next argument.
    bool m_bInline = false;
    std::string m_kInline;
};

Option SplitOption(const std::string& kArgument)
{
    Option kOption;
    size_t stEquals = kArgument.find('=');
    // Splits at the first '=' and only after two dashes: "--app-string=A=b=c" gives the name
    // "--app-string" and the value "A=b=c", while "-h=x" stays whole and is later refused as
    // unknown.
    if (kArgument.compare(0, 2, "--") == 0 && stEquals != std::string::npos)
    {
        kOption.m_kName = kArgument.substr(0, stEquals);
        kOption.m_bInline = true;
        kOption.m_kInline = kArgument.substr(stEquals + 1);
    }
    else
        kOption.m_kName = kArgument;
    return kOption;
}

// The option's value: the part after '=', or else the next argument, which st then
// passes. False when there is none.
bool TakeValue(const Option& kOption, const std::vector<std::string>& kArguments, size_t& st,
    std::string& kValue, std::string& kError)
{
    // A joined value is taken even when it is empty; callers that need text check that themselves.
    if (kOption.m_bInline)
    {
        kValue = kOption.m_kInline;
        return true;
    }
    // The option is the last argument, so no value can follow it.
    if (st + 1 >= kArguments.size())
    {
        kError = kOption.m_kName + " needs a value";
        return false;
    }
    // Moves the caller's index onto the value, so that its loop does not read the value as an
    // argument of its own. The next argument is taken whatever it looks like: "--find --list"
    // looks up the name "--list".
    kValue = kArguments[++st];
    return true;
}

// A repeatable option's value, which must not be empty (pcWhat names it in the message),
// appended to kValues.
bool TakeListed(const Option& kOption, const std::vector<std::string>& kArguments, size_t& st,
    const char* pcWhat, std::vector<std::string>& kValues, std::string& kError)
{
    // Goes through a local string so that a refused value leaves the list untouched.
    std::string kValue;
    if (!TakeValue(kOption, kArguments, st, kValue, kError))
        return false;
    if (kValue.empty())
    {
        kError = kOption.m_kName + " needs " + pcWhat + " that is not empty";
        return false;
    }
    kValues.push_back(kValue);
    return true;
}

// The switch an option without a value sets; null for an option that is not one.
bool* FindSwitch(const std::string& kName, VoHostOptions& kOptions)
{
    // Pairs a name with a pointer to a member, so a new switch needs just a row in the table
    // below, plus its line in the help text.
    struct Switch
    {
        const char* m_pcName;
        bool VoHostOptions::*m_pbMember;
    };
    static const Switch s_akSwitches[] = {
        {"--list", &VoHostOptions::m_bListDescriptions},
        {"--append-subdir", &VoHostOptions::m_bAppendSubdirectory},
        {"--boxes", &VoHostOptions::m_bMessageBoxes},
        {"--json", &VoHostOptions::m_bJson},
        {"--scene", &VoHostOptions::m_bScene},
        {"--require-libraries", &VoHostOptions::m_bRequireLibraries},
        {"--watch", &VoHostOptions::m_bWatch},
    };
    for (const Switch& kSwitch : s_akSwitches)
    {
        // The pointer leads into the caller's own options object and is good for as long as that
        // object lives.
        if (kName == kSwitch.m_pcName)
            return &(kOptions.*kSwitch.m_pbMember);
    }
    return 0;
}

// The options that --help lists, each as written there ("--json", "-h").
std::vector<std::string> ListedOptions()
{
    // Collects the names by scanning the help text for dashes, so an option that is not described
    // there is not suggested either.
    std::vector<std::string> kOptions;
    const std::string kUsage = VoGetHostUsage();
    for (size_t st = 0; (st = kUsage.find('-', st)) != std::string::npos;)
    {
        size_t stEnd = st;
        while (stEnd < kUsage.size() && kUsage[stEnd] == '-')
            ++stEnd;
        size_t stDashes = stEnd - st;
        // Stops at the first character that is neither a lower-case letter nor a dash, so
        // "--find=Stone" in the text gives "--find". An option with a digit or capital in its name
        // would be cut short here.
        while (stEnd < kUsage.size() &&
            ((kUsage[stEnd] >= 'a' && kUsage[stEnd] <= 'z') || kUsage[stEnd] == '-'))
        {
            ++stEnd;
        }
        // Only a word that starts with its dashes ("--find", not "shader-parser").
        bool bStartsWord = st == 0 || kUsage[st - 1] == ' ' || kUsage[st - 1] == '\n' ||
            kUsage[st - 1] == '(' || kUsage[st - 1] == ',';
        // Drops the bare "--" and a lone dash, which have no letters after them.
        if (bStartsWord && stDashes <= 2 && stEnd > st + stDashes)
        {
            std::string kOption = kUsage.substr(st, stEnd - st);
            // The text mentions some options several times; the first mention fixes the place in
            // the list.
            if (std::find(kOptions.begin(), kOptions.end(), kOption) == kOptions.end())
                kOptions.push_back(kOption);
        }
        // Goes on behind the whole word, so the inner dash of "--append-subdir" does not start
        // another. The loop advances each time, since the word holds at least the dash that was
        // found.
        st = stEnd;
    }
    return kOptions;
}

// The edit distance of two names, letter case aside: insertions, deletions, changes and
// swaps of neighbours each count one.
size_t EditDistance(const std::string& kA, const std::string& kB)
{
    // Folds the letters A to Z alone, without regard to the locale.
    auto Fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Entry [i][j] is the distance between the first i characters of kA and the first j of kB, so
    // the answer ends up in the last corner.
    std::vector<std::vector<size_t>> kTable(kA.size() + 1, std::vector<size_t>(kB.size() + 1));
    // Against an empty name, the distance is the number of characters to delete, or in the row
    // below to insert.
    for (size_t i = 0; i <= kA.size(); ++i)
        kTable[i][0] = i;
    for (size_t j = 0; j <= kB.size(); ++j)
        kTable[0][j] = j;
    for (size_t i = 1; i <= kA.size(); ++i)
    {
        for (size_t j = 1; j <= kB.size(); ++j)
        {
            size_t stChange = Fold(kA[i - 1]) == Fold(kB[j - 1]) ? 0 : 1;
            kTable[i][j] = std::min(
                {kTable[i - 1][j] + 1, kTable[i][j - 1] + 1, kTable[i - 1][j - 1] + stChange});
            // A swap of neighbours. For "lsit" against "list", entry [3][3] would be 2 by the
            // three steps above, but "si" and "is" are swapped, so it becomes entry [1][1] plus
            // one, that is 1. The test for i and j above 1 keeps the indexes two back inside the
            // table.
            if (i > 1 && j > 1 && Fold(kA[i - 1]) == Fold(kB[j - 2]) &&
                Fold(kA[i - 2]) == Fold(kB[j - 1]))
            {
                kTable[i][j] = std::min(kTable[i][j], kTable[i - 2][j - 2] + 1);
            }
        }
    }
    return kTable[kA.size()][kB.size()];
}

// The listed option that kName most likely misspells, or empty: the nearest by edit
// distance of the names without their dashes, if at most two edits and fewer than a
// third of the option's letters.
std::string NearestOption(const std::string& kName)
{
    // For a name made of dashes alone the search gives npos, which substr would answer with an
    // exception; the smaller of the two positions gives an empty name instead.
    const std::string kBare =
        kName.substr(std::min(kName.find_first_not_of('-'), kName.size()));
    std::string kNearest;
    // One more than the most edits allowed, so the comparison below needs no separate limit.
    size_t stBest = 3;
    for (const std::string& kOption : ListedOptions())
    {
        const std::string kOptionBare = kOption.substr(kOption.find_first_not_of('-'));
        size_t stDistance = EditDistance(kBare, kOptionBare);
        // "--lsit" is one edit from "list", and 3 is less than 4, so --list is suggested. Two
        // edits need an option of at least seven letters. The strict comparison keeps the option
        // listed first when two are equally near.
        if (stDistance < stBest && stDistance * 3 < kOptionBare.size())
        {
            stBest = stDistance;
            kNearest = kOption;
        }
    }
    return kNearest;
}

// The internal options of a watch's pass: its number (1 or more) and its state file.
bool TakeWatchPass(const Option& kOption, const std::vector<std::string>& kArguments,
    size_t& st, VoHostOptions& kOptions, std::string& kError)
{
    std::string kValue;
    if (!TakeValue(kOption, kArguments, st, kValue, kError))
        return false;
    if (kOption.m_kName == "--watch-state")
    {
        kOptions.m_kWatchStateFile = kValue;
        // The message is set here, but the return value is what tells the caller to stop.
        if (kValue.empty())
            kError = "--watch-state needs a file name that is not empty";
        return !kValue.empty();
    }
    unsigned long ulPass = 0;
    // Reads digits by hand, so that signs, blanks and trailing letters are refused: "12x" falls
    // back to 0. An empty value and a plain 0 end at 0 too, and all share one message.
    for (char cChar : kValue)
    {
        // The limit is tested before the multiplication. The largest number that gets through is
        // 1000000009, which fits in 32 bits, so neither the sum nor the cast below can overflow.
        if (cChar < '0' || cChar > '9' || ulPass > 100000000)
        {
            ulPass = 0;
            break;
        }
        ulPass = ulPass * 10 + static_cast<unsigned long>(cChar - '0');
    }
    if (ulPass == 0)
    {
        kError = "--watch-pass needs a pass number of 1 or more, not " + kValue;
        return false;
    }
    kOptions.m_uiWatchPass = static_cast<unsigned int>(ulPass);
    return true;
}

// The result is read off kError, so kError must be empty on entry; otherwise a valid directory
// would be reported as a fault. An empty path gets its own message and is not passed to the
// system.
bool CheckDirectory(const char* pcWhat, const std::string& kPath, std::string& kError)
{
    std::string kFault;
    if (kPath.empty())
        kError = std::string("the ") + pcWhat + " is empty";
    else if (!(kFault = DirectoryFault(kPath)).empty())
        kError = std::string("the ") + pcWhat + " " + kPath + kFault;
    return kError.empty();
}
}

VoHostCommand VoParseHostOptions(const std::vector<std::string>& kArguments,
    const VoHostDefaults& kDefaults, VoHostOptions& kOptions, std::string& kError)
{
    // Starts from fresh options, so nothing from an earlier call survives, and the empty kError is
    // what CheckDirectory relies on at the end.
    kOptions = VoHostOptions();
    kError.clear();
    bool bHavePath = false;
    bool bOptionsEnded = false;
    for (size_t st = 0; st < kArguments.size(); ++st)
    {
        const std::string& kArgument = kArguments[st];
        const Option kOption = SplitOption(kArgument);
        const std::string& kName = kOption.m_kName;
        // Set inside the condition of a later branch, where FindSwitch is asked only if the name
        // is not help or version.
        bool* pbSwitch = 0;
        // After "--" even "-x" is a path. An empty argument also counts as a path and is refused
        // later as empty, while a single "-" goes on to the options and is unknown.
        if (bOptionsEnded || kArgument.empty() || kArgument[0] != '-')
        {
            // A flag rather than a test for an empty path, so that an empty path given first still
            // counts as given.
            if (bHavePath)
            {
                kError = "more than one material path: " + kOptions.m_kMaterialPath + " and " +
                    kArgument;
                return VO_HOST_USAGE_ERROR;
            }
            kOptions.m_kMaterialPath = kArgument;
            bHavePath = true;
        }
        else if (kArgument == "--")
            bOptionsEnded = true;
        else if (kName == "--help" || kName == "-h" || kName == "--version" ||
            (pbSwitch = FindSwitch(kName, kOptions)) != 0)
        {
            // Refuses "--json=1" as well as "--json=", since the flag tells of the '=' and not of
            // the text after it.
            if (kOption.m_bInline)
            {
                kError = kName + " takes no value";
                return VO_HOST_USAGE_ERROR;
            }
            // Help and version end parsing at once: "--help --bad" prints the help, but "--bad
            // --help" is an error, because the first argument decides.
            if (kName == "--version")
                return VO_HOST_VERSION;
            // The version has been dealt with, so a null pointer here leaves --help and -h.
            if (!pbSwitch)
                return VO_HOST_HELP;
            *pbSwitch = true;
        }
        else if (kName == "--material-dir")
        {
            // The flag that a directory is set also serves to spot a second one. It can do so
            // because the default directory is filled in after the loop.
            if (kOptions.m_bSetMaterialDirectory)
            {
                kError = "--material-dir is given twice";
                return VO_HOST_USAGE_ERROR;
            }
            if (!TakeValue(kOption, kArguments, st, kOptions.m_kMaterialDirectory, kError))
                return VO_HOST_USAGE_ERROR;
            kOptions.m_bSetMaterialDirectory = true;
        }
        else if (kName == "--find")
        {
            if (!TakeListed(kOption, kArguments, st, "a name", kOptions.m_kLookupNames,
                    kError))
                return VO_HOST_USAGE_ERROR;
        }
        else if (kName == "--app-string")
        {
            std::string kValue;
            if (!TakeValue(kOption, kArguments, st, kValue, kError))
                return VO_HOST_USAGE_ERROR;
            // The first '=' ends the name, so "Stone=a=b" attaches "a=b" to Stone, and "Stone="
            // attaches an empty text. A '=' in front would leave no name.
            size_t stEquals = kValue.find('=');
            if (stEquals == std::string::npos || stEquals == 0)
            {
                kError = "--app-string needs NAME=TEXT with a name that is not empty, not " +
                    kValue;
                return VO_HOST_USAGE_ERROR;
            }
            kOptions.m_kAppStrings.push_back(VoHostAppStringOption{kValue.substr(0, stEquals),
                kValue.substr(stEquals + 1)});
        }
        else if (kName == "--junit")
        {
            // The file name can stand for "already given" because an empty one is refused below.
            if (!kOptions.m_kJUnitFile.empty())
            {
                kError = "--junit is given twice";
                return VO_HOST_USAGE_ERROR;
            }
            if (!TakeValue(kOption, kArguments, st, kOptions.m_kJUnitFile, kError))
                return VO_HOST_USAGE_ERROR;
            if (kOptions.m_kJUnitFile.empty())
            {
                kError = "--junit needs a file name that is not empty";
                return VO_HOST_USAGE_ERROR;
            }
        }
        else if (kName == "--ignore")
        {
            if (!TakeListed(kOption, kArguments, st, "a pattern", kOptions.m_kIgnorePatterns,
                    kError))
                return VO_HOST_USAGE_ERROR;
        }
        else if (kName == "--watch-writing")
        {
            if (!TakeListed(kOption, kArguments, st, "a file name", kOptions.m_kWatchWriting,
                    kError))
                return VO_HOST_USAGE_ERROR;
        }
        else if (kName == "--watch-pass" || kName == "--watch-state")
        {
            if (!TakeWatchPass(kOption, kArguments, st, kOptions, kError))
                return VO_HOST_USAGE_ERROR;
        }
        else
        {
            // Names the option without its joined value, so the suggestion is matched against the
            // name alone.
            kError = "unknown option " + kName;
            const std::string kNearest = NearestOption(kName);
            if (!kNearest.empty())
                kError += "; did you mean " + kNearest + "?";
            return VO_HOST_USAGE_ERROR;
        }
    }

    // The defaults apply only when no path was given. A directory or names from the command line
    // still win over them; with a path, nothing is filled in, so an empty list of names stays
    // empty.
    if (!bHavePath)
    {
        kOptions.m_kMaterialPath = kDefaults.m_kMaterialPath;
        if (!kOptions.m_bSetMaterialDirectory)
        {
            kOptions.m_bSetMaterialDirectory = true;
            kOptions.m_kMaterialDirectory = kDefaults.m_kMaterialDirectory;
        }
        if (kOptions.m_kLookupNames.empty())
            kOptions.m_kLookupNames = kDefaults.m_kLookupNames;
    }
    // Checked after the defaults: --append-subdir alone is fine, since the default directory is in
    // place by now, but with a path it needs --material-dir too.
    if (kOptions.m_bAppendSubdirectory && !kOptions.m_bSetMaterialDirectory)
    {
        kError = "--append-subdir needs a material directory (--material-dir DIR)";
        return VO_HOST_USAGE_ERROR;
    }
    // Both sides are yes or no, so they differ when exactly one of the two options was given.
    if ((kOptions.m_uiWatchPass != 0) != !kOptions.m_kWatchStateFile.empty())
    {
        kError = "--watch-pass and --watch-state go together";
        return VO_HOST_USAGE_ERROR;
    }
    // Counted in bytes of the system's text, and checked before the disk is touched, so a path
    // that is too long gets this message and not the system's.
    if (kOptions.m_kMaterialPath.size() > VO_HOST_MAX_MATERIAL_PATH)
    {
        kError = "the material path has " + std::to_string(kOptions.m_kMaterialPath.size()) +
            " characters; at most " + std::to_string(VO_HOST_MAX_MATERIAL_PATH) +
            " leave room for \\Lib\\VC80\\ in 260 bytes";
        return VO_HOST_USAGE_ERROR;
    }
    // The material directory is looked at only if one is set and the material path passed, so
    // kError holds a single fault.
    if (!CheckDirectory("material path", kOptions.m_kMaterialPath, kError) ||
        (kOptions.m_bSetMaterialDirectory &&
            !CheckDirectory("material directory", kOptions.m_kMaterialDirectory, kError)))
    {
        return VO_HOST_USAGE_ERROR;
    }
    return VO_HOST_RUN;
}

// ListedOptions reads this text, so its layout matters beyond the display: an option must follow a
// blank, a line feed, '(' or ',' to be found there. The options --watch-pass, --watch-state and
// --watch-writing are accepted by the parser but not listed here, and so are not suggested.
const char* VoGetHostUsage()
{
    return "Usage: VoMaterialHost [options] [material path]\n"
           "\n"
           "Loads the shader-parser (.dp9), shader (.dl9) and material (.dlm) libraries below\n"
           "<material path>\\Lib\\VC80\\ with the material toolkit, as a host application does,\n"
           "hands the material directory to the engine, and looks shader descriptions up by\n"
           "name. Prints every log entry and message box as it happens, then a summary.\n"
           "Without a material path it runs on the sample tree that comes with it, found\n"
           "from its own folder, with the sample's material directory and, unless --find\n"
           "is given, the sample's names.\n"
           "\n"
           "Options (an option's value follows it, or is joined to it with '=', as in\n"
           "--find=Stone):\n"
           "  --material-dir DIR  the material directory: shader program files, Generated\\\n"
           "  --append-subdir     append the shader factory's sub-directory name to it\n"
           "  --find NAME         look up the shader description NAME (repeatable)\n"
           "  --app-string NAME=TEXT\n"
           "                      after the lookups, attach TEXT to the description NAME\n"
           "                      and read it back (repeatable; NAME must have been found)\n"
           "  --list              list every description of every material library in\n"
           "                      search order, marking those an earlier one shadows\n"
           "  --boxes             switch shader-error message boxes on\n"
           "  --json              print one JSON object with the result, and nothing else\n"
           "  --scene             then register and unregister the materials of a small\n"
           "                      scene graph with VoMaterialHelpers\n"
           "  --require-libraries make a material path that holds no library of any kind an\n"
           "                      error (without it, a warning on standard error)\n"
           "  --junit FILE        also write the result as a JUnit XML report to FILE\n"
           "  --watch             after the load, watch the material path and the shader\n"
           "                      program directories and load again (in a new process)\n"
           "                      after each change, reporting what changed; Ctrl-C ends\n"
           "                      it once the current pass is done, a second Ctrl-C ends\n"
           "                      the pass at once\n"
           "  --ignore PATTERN    leave what the glob PATTERN matches (relative to the\n"
           "                      material path, '/' between names) out of the watch\n"
           "                      (repeatable)\n"
           "  -h, --help          print this help\n"
           "  --version           print the version\n"
           "  --                  end of the options\n"
           "\n"
           "Exit status: 0 when loading succeeded, every name was found, every\n"
           "application string was stored and (with --scene) both helpers succeeded,\n"
           "1 when not (or when --require-libraries found no library), 2 for a usage\n"
           "error, 3 when standard output or the JUnit report could not be written. A\n"
           "watch ends with 0 on Ctrl-C, with 1 when a pass cannot be run or waiting for\n"
           "changes fails, and with 130 on a second Ctrl-C (143 on SIGTERM, 129 on SIGHUP).\n"
           "\n"
           "Environment: VO_HOST_WATCH_POLL=MS makes a watch poll the tree every MS\n"
           "milliseconds (10 to 600000) instead of waiting for the system's notification.\n";
}
