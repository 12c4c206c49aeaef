#pragma once

#include <string>

#include "foundation/win/win_handle.h"
#include "tests/support/temp_folder.h"

namespace tarnvex::test {

// The Unix path of a file, through Wine's own export; empty outside Wine.
std::string UnixPath(const std::wstring& path);

// Runs a shell command on the Unix side and returns its exit status as text
// ("0" on success). The folder receives the status file.
std::string RunUnixScript(const TempFolder& folder, const std::string& script);

// A Unix symbolic link to a folder, which stands for a junction under Wine (Wine shows it
// as a reparse point). The link alone is removed when this goes; it must go before the
// folder that holds it is removed, or that removal would empty the target as well.
class UnixFolderLink {
public:
    // Nothing may exist at link yet.
    UnixFolderLink(const std::wstring& link, const std::wstring& target);
    ~UnixFolderLink();
    UnixFolderLink(const UnixFolderLink&) = delete;
    UnixFolderLink& operator=(const UnixFolderLink&) = delete;

    bool made() const { return made_; }

private:
    TempFolder scratch_;
    std::string unixLink_;
    bool made_ = false;
};

// A process of the user's that, from the Unix side, swaps a folder for a link to another
// folder and back again and again (the link stays some milliseconds each time),
// to race what checks a path and then uses it. The folder is back in place once this goes.
//
// Wine takes the final path of a file it opens by its name just after opening it, so a
// file opened through the link would be named as the one in the folder if the folder were
// back by then; under load that moment can come milliseconds late. Once the link is gone
// the folder therefore comes back only after the operation that may have opened through it
// has ended: the caller reports each one through OperationEnded.
class UnixFolderSwapper {
public:
    UnixFolderSwapper(const std::wstring& folder, const std::wstring& target);
    ~UnixFolderSwapper();
    UnixFolderSwapper(const UnixFolderSwapper&) = delete;
    UnixFolderSwapper& operator=(const UnixFolderSwapper&) = delete;

    bool started() const { return started_; }
    // Each operation on the folder, once it has closed what it opened.
    void OperationEnded();
    // Ends the swapping with the folder in place; the number of swaps made, -1 when it did
    // not end.
    int Stop();

private:
    TempFolder scratch_;
    utility::UniqueHandle ended_;
    bool started_ = false;
    int swaps_ = -1;
};

}  // namespace tarnvex::test
