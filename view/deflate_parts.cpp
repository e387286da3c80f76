// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/deflate_parts.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

namespace korvanel {

// Compresses data into one zlib stream by cutting it into parts that several threads deflate
// apart. DeflateOnThreads gives each worker its own PartDeflater, lets RunOnThreads hand out the
// parts, and joins header, parts in order and combined checksum once the threads have ended. A
// failure is noted in its part and looked at only when joining.
PartDeflater::PartDeflater(int level, int strategy)
{
    m_ready = deflateInit2(&m_z, level, Z_DEFLATED, -15, 8, strategy) == Z_OK;  // raw: no header per part
}

PartDeflater::~PartDeflater()
{
    if (m_ready) deflateEnd(&m_z);
}

void PartDeflater::Deflate(const uint8_t* data, size_t length, bool last, DeflatedPart& part)
{
    part.length = length;
    part.adler = adler32_z(adler32(0, nullptr, 0), data, length);
    // The reset lets one zlib state serve part after part; avail_in is 32 bits wide, hence the
    // limit on length.
    if (!m_ready || deflateReset(&m_z) != Z_OK || length > 0xFFFFFFFFu) {
        part.failed = true;
        return;
    }
    m_out.resize(deflateBound(&m_z, uLong(length)) + 16);
    m_z.next_in = const_cast<Bytef*>(data);
    m_z.avail_in = uInt(length);
    m_z.next_out = m_out.data();
    m_z.avail_out = uInt(m_out.size());
    const int status = deflate(&m_z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // The last part must reach the stream's end; the others must have taken in all their input.
    part.failed = last ? status != Z_STREAM_END : (status != Z_OK || m_z.avail_in != 0);
    part.bytes.assign(m_out.data(), m_out.data() + m_z.total_out);
}

unsigned DeflateThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void RunOnThreads(size_t jobs, unsigned threads, const std::function<void(unsigned worker, size_t job)>& job)
{
    std::atomic<size_t> next{0};
    auto work = [&](unsigned worker) {
        // fetch_add gives out each index once, so the threads need no lock and a quick one simply
        // takes more jobs.
        for (size_t i; (i = next.fetch_add(1)) < jobs;) job(worker, i);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads && t < jobs; ++t) {
        try {
            helpers.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;  // fewer threads: the rest is done by those there are
        }
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();
}

std::vector<uint8_t> ZlibHeader(int level)
{
    // Deflate with a 32 KiB window; the level's class; a check making it a multiple of 31.
    const unsigned cmf = 0x78, flevel = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    // For level 1, 0x7800 divided by 31 leaves 30, so 1 is added and the bytes are 78 01.
    flg += 31 - (cmf * 256 + flg) % 31;
    return {uint8_t(cmf), uint8_t(flg)};
}

std::vector<uint8_t> ZlibTrailer(const std::vector<DeflatedPart>& parts)
{
    uLong adler = adler32(0, nullptr, 0);
    // Each step needs the length of the part it appends, and the order must be that of the data.
    for (const DeflatedPart& part : parts) adler = adler32_combine(adler, part.adler, z_off_t(part.length));
    return {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
}

bool DeflateOnThreads(const uint8_t* data, size_t length, int level, int strategy, unsigned threads, size_t partBytes,
                      std::vector<uint8_t>& out)
{
    partBytes = std::max<size_t>(partBytes, 1);
    // 1,200,000 bytes in parts of 524,288 make 3 parts, the last of 151,424. Empty data still gets
    // one part, which ends the stream.
    std::vector<DeflatedPart> parts(std::max<size_t>(1, (length + partBytes - 1) / partBytes));
    threads = std::max(1u, std::min<unsigned>(threads, unsigned(parts.size())));
    std::vector<std::unique_ptr<PartDeflater>> deflaters;
    for (unsigned t = 0; t < threads; ++t) deflaters.push_back(std::make_unique<PartDeflater>(level, strategy));
    RunOnThreads(parts.size(), threads, [&](unsigned worker, size_t i) {
        const size_t from = i * partBytes;
        deflaters[worker]->Deflate(data + from, std::min(partBytes, length - std::min(length, from)),
                                   i + 1 == parts.size(), parts[i]);
    });
    out = ZlibHeader(level);
    for (const DeflatedPart& part : parts) {
        // out then holds only the header and the parts before this one, so the caller must drop
        // it.
        if (part.failed) return false;
        out.insert(out.end(), part.bytes.begin(), part.bytes.end());
    }
    const std::vector<uint8_t> trailer = ZlibTrailer(parts);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return true;
}

}  // namespace korvanel
