// SPDX-License-Identifier: GPL-3.0-or-later
// The writer in a folder that other users share (/tmp, mode 1777): a symbolic link that
// another user put there is never written through, on any step of the way, while the
// user's own links and links in private folders are followed as ever. The links are
// given to another user with lchown, which needs root (as the tests run in CI).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "tests/support/temp_dir.h"

namespace korvanel {
namespace {

// Checks how the file writers treat symbolic links in folders of different modes and owners. The
// fixture makes a private home holding one file, and the tests plant links to that file or its
// folder, then look at the file's bytes, at the links themselves and at the folder listings. The
// tests run as root, so owner 0 is the user's own, while the two ids here play other users.
constexpr uid_t kOther = 65534;  // nobody
// A second stranger, so that a folder and a link in it can have different owners who are both not
// the user. With kOther for both, a link would be allowed for belonging to the folder's owner, and
// the mode would not be tested.
constexpr uid_t kThird = 65533;
// Differs from kNew, so the target's bytes tell whether a write went through the link.
const std::vector<uint8_t> kSecret = {'s', 'e', 'c', 'r', 'e', 't', '\n'};
const std::vector<uint8_t> kNew = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
// Just the fixed part of the message; the link's path, which follows in parentheses, is checked
// separately.
constexpr const char* kRefusal = "refusing to write through a symbolic link owned by another user in a shared folder";

std::vector<uint8_t> Read(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(path, bytes, error)) << error;
    return bytes;
}

// Hidden names such as .bashrc are kept, and only the two dot entries are dropped. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// lstat looks at the link itself, where stat would follow it and describe the target. A missing
// path also gives false.
bool IsLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running at all.
        if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user (lchown) needs root";
        ASSERT_EQ(::mkdir(Home().c_str(), 0700), 0);
        std::string error;
        ASSERT_TRUE(WriteFileAtomic(Victim(), kSecret, error)) << error;
    }
    std::string Home() const { return m_dir / "home"; }
    std::string Victim() const { return m_dir / "home/.bashrc"; }
    // A folder at name with mode and owner.
    std::string Folder(const std::string& name, mode_t mode, uid_t owner) const
    {
        const std::string path = m_dir / name;
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chown(path.c_str(), owner, 0), 0);
        // mkdir's mode is reduced by the umask: under 022, 01777 would lose the write bits for
        // group and others. chmod sets the mode exactly.
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
    static void Link(const std::string& to, const std::string& at, uid_t owner)
    {
        ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0);
        // chown would follow the link and give away its target instead.
        ASSERT_EQ(::lchown(at.c_str(), owner, 0), 0);
    }
    test::ScratchDir m_dir;
};

TEST_F(SharedFolder, AnotherUsersLinkInAStickyFolderIsRefusedOnEveryStep)
{
    const std::string tmp = Folder("tmp", 01777, 0);
    // The last step of a chain, and a folder on the way, belong to the other user.
    Link(Victim(), tmp + "/theirs", kOther);
    // This link is the user's own and passes the rule; the refusal has to come at the next step,
    // so the message must name theirs and not mine.
    Link(tmp + "/theirs", tmp + "/mine", 0);
    Link(Home(), tmp + "/dir", kOther);
    const struct {
        const char* what;
        std::string path;
        std::string link;
    } cases[] = {
        {"the name itself", tmp + "/theirs", tmp + "/theirs"},
        {"the second link of a chain", tmp + "/mine", tmp + "/theirs"},
        {"a folder on the way", tmp + "/dir/.bashrc", tmp + "/dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(c.path, kNew, error));
        EXPECT_NE(error.find(kRefusal), std::string::npos) << error;
        EXPECT_NE(error.find("(\"" + c.link + "\")"), std::string::npos) << error;
        std::string check;
        EXPECT_FALSE(CheckWritable(c.path, check));
        EXPECT_NE(check.find(kRefusal), std::string::npos) << check;
        bool taken = false;
        EXPECT_FALSE(WriteNewFile(c.path, kNew, taken, error));
        // Checked after all three calls, so a write through the link by one of them would show
        // here.
        EXPECT_EQ(Read(Victim()), kSecret);
    }
    EXPECT_TRUE(IsLink(tmp + "/theirs") && IsLink(tmp + "/mine") && IsLink(tmp + "/dir"));
    EXPECT_EQ(Entries(tmp).size(), 3u) << "nothing was written beside the links";
    // The folder link leads here, so a temporary file left beside the target would be listed.
    EXPECT_EQ(Entries(Home()), std::vector<std::string>{".bashrc"});
}

// Each row lacks one condition for refusal: a link owner who is neither the user nor the folder's
// owner, a sticky bit, or write permission for others. For example, 01755 is sticky, but others
// cannot write there.
TEST_F(SharedFolder, LinksTheRuleAllowsAreFollowedAsEver)
{
    const struct {
        const char* what;
        mode_t mode;
        uid_t folderOwner;
        uid_t linkOwner;
    } cases[] = {
        {"the user's own link in a sticky folder", 01777, kOther, 0},
        {"the folder's owner's link", 01777, kOther, kOther},
        {"a folder anybody may write, without the sticky bit", 0777, kThird, kOther},
        {"a sticky folder only its owner may write", 01755, kThird, kOther},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Folder("f" + std::to_string(n++), c.mode, c.folderOwner);
        Link(Victim(), folder + "/link", c.linkOwner);
        std::string error;
        EXPECT_TRUE(WriteFileAtomic(folder + "/link", kNew, error)) << error;
        EXPECT_EQ(Read(Victim()), kNew);
        // The new bytes went to the target, and the link was not replaced by a file.
        EXPECT_TRUE(IsLink(folder + "/link"));
        // Puts the old bytes back, so that finding kNew in the next row proves that row's own
        // write.
        ASSERT_TRUE(WriteFileAtomic(Victim(), kSecret, error)) << error;
    }
}

TEST_F(SharedFolder, ADanglingLinkIsReplacedNotFollowed)
{
    const std::string tmp = Folder("tmp", 01777, 0);
    // The target is missing on purpose; the link is the user's own, so ownership is no reason to
    // refuse.
    Link(Home() + "/missing", tmp + "/mine", 0);
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(tmp + "/mine", kNew, error)) << error;
    EXPECT_FALSE(IsLink(tmp + "/mine"));
    EXPECT_EQ(Read(tmp + "/mine"), kNew);
    // Following the link would have created missing in the home folder.
    EXPECT_EQ(Entries(Home()), std::vector<std::string>{".bashrc"});
}

}  // namespace
}  // namespace korvanel
