// SPDX-License-Identifier: GPL-3.0-or-later
// libsarbelin.so exports DispSarbelinDlg and nothing else, and needs none of the
// document's code: the program's document class is only read through its header.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string Output(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string out;
    if (!pipe) return out;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) out.append(chunk, n);
    return out;
}

TEST(SarbelinExports, OnlyDispSarbelinDlgByItsPlainName)
{
    const std::string defined = Output("nm -D --defined-only --format=just-symbols '" SARBELIN_LIBRARY "'");
    EXPECT_EQ(defined, "DispSarbelinDlg\n");
}

TEST(SarbelinExports, NeedsNothingOfTheDocumentsCode)
{
    const std::string undefined = Output("nm -D --undefined-only -C '" SARBELIN_LIBRARY "'");
    ASSERT_NE(undefined.find("wxDialog"), std::string::npos) << "nm ran and listed the toolkit's symbols";
    for (const char* ours : {"CKorvanelDoc", "CSong", "CMIDI", "korvanel::", "ShowError"})
        EXPECT_EQ(undefined.find(ours), std::string::npos) << ours;
}

}  // namespace
