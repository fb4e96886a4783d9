// Linked into every test binary: before main, the user's configuration, data and state folders
// are replaced by fresh ones of this process, so that no test reads or writes what the program
// (or Qt itself: the file dialogs' folders and history) keeps for the user, and no test sees
// what an earlier run left. Child programs a test starts inherit the folders. HOME stays, as
// the X server's cookie may be found through it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
class HermeticFolders
{
public:
    HermeticFolders()
    {
        const char* strTmp = std::getenv("TMPDIR");
        std::string strTemplate =
            std::string(strTmp && *strTmp ? strTmp : "/tmp") + "/orvalo-test-home.XXXXXX";
        if (!::mkdtemp(strTemplate.data())) {
            std::perror("orvalo tests: no temporary folder for the user's settings");
            std::_Exit(2); // a test on the user's own settings would be worse than none
        }
        strRoot = strTemplate;
        intOwner = ::getpid();
        for (const char* strVar : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            std::string strDir = strRoot + "/" + strVar;
            if (::mkdir(strDir.c_str(), 0700) != 0 || ::setenv(strVar, strDir.c_str(), 1) != 0) {
                std::perror("orvalo tests: cannot set the user's folders");
                std::_Exit(2);
            }
        }
    }
    ~HermeticFolders()
    {
        if (::getpid() != intOwner)
            return; // a forked child leaves the parent's folders alone
        std::error_code ec;
        std::filesystem::remove_all(strRoot, ec);
    }
    HermeticFolders(const HermeticFolders&) = delete;
    HermeticFolders& operator=(const HermeticFolders&) = delete;

private:
    std::string strRoot;
    pid_t intOwner = 0;
};

const HermeticFolders folders;
} // namespace
