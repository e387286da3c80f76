// SPDX-License-Identifier: GPL-3.0-or-later
// A zlib stream compressed in parts on several threads inflates (with zlib's own
// one-shot reader, which checks the checksum) to exactly the input.
#include <gtest/gtest.h>

#include <random>

#include "view/deflate_parts.h"

using namespace korvanel;

TEST(DeflateParts, TheJoinedPartsAreOneStreamOfTheInput)
{
    std::mt19937 random(3);
    struct Case {
        size_t length, partBytes;
        unsigned threads;
    };
    const Case cases[] = {{0, 100, 4}, {1, 100, 4}, {99, 100, 1}, {100, 100, 3}, {250000, 4096, 5}, {300001, 65536, 8}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.length);
        for (size_t i = 0; i < data.size(); ++i) data[i] = i % 3 ? uint8_t('a' + i / 977 % 7) : uint8_t(random());
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_RLE}) {
            std::vector<uint8_t> packed;
            ASSERT_TRUE(DeflateOnThreads(data.data(), data.size(), 1, strategy, c.threads, c.partBytes, packed));
            std::vector<uint8_t> back(data.size() + 1);
            uLongf length = uLongf(back.size());
            ASSERT_EQ(uncompress(back.data(), &length, packed.data(), uLong(packed.size())), Z_OK) << c.length;
            back.resize(length);
            EXPECT_EQ(back, data) << c.length << " bytes in parts of " << c.partBytes;
        }
    }
}
