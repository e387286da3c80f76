// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>

namespace korvanel {
namespace {

constexpr uint8_t kFilterUp = 2;
constexpr size_t kSliceBytes = size_t(256) << 10;  // filtered bytes a thread compresses at once
constexpr size_t kMaxChunk = size_t(1) << 30;    // PNG chunks hold less than 2^31 bytes

struct Slice {
    int firstRow = 0, endRow = 0;
    std::vector<uint8_t> deflated;
    uLong adler = 0;
    size_t length = 0;  // filtered bytes
    bool failed = false;
};

// What one thread keeps from slice to slice (fresh memory costs a page fault a page).
struct Worker {
    // Runs of equal bytes only (what the filtered picture is made of): a quarter smaller
    // than level 1's matches, as fast.
    explicit Worker(unsigned n) : number(n) { ready = deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK; }
    ~Worker()
    {
        if (ready) deflateEnd(&z);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    unsigned number;
    z_stream z{};
    bool ready = false;
    std::vector<uint8_t> raw, filtered, deflated;
};

// Compresses one slice as a part of the image's deflate stream: it ends on a byte
// boundary, and only the last one ends the stream. (Starting each slice from the rows
// before it as a dictionary gains 0.05% of the file for 10% of the time.)
void Deflate(const PngFormat& format, const PngRowSource& source, Worker& worker, Slice& slice, bool last)
{
    const size_t rowBytes = size_t(format.width) * size_t(format.channels), filteredRow = rowBytes + 1;
    const int before = slice.firstRow > 0 ? 1 : 0;  // the row above the first, for the filter
    const int from = slice.firstRow - before;
    worker.raw.resize(size_t(slice.endRow - from) * rowBytes);
    source(worker.number, from, slice.endRow, worker.raw.data());
    // Each row as the file holds it: the filter byte, then each byte less the one above it
    // (the row above row 0 is zeros).
    worker.filtered.resize(size_t(slice.endRow - from) * filteredRow);
    for (int y = from; y < slice.endRow; ++y) {
        const uint8_t* row = worker.raw.data() + size_t(y - from) * rowBytes;
        uint8_t* out = worker.filtered.data() + size_t(y - from) * filteredRow;
        *out++ = kFilterUp;
        if (y == from && from == 0) {
            std::copy_n(row, rowBytes, out);
        } else if (y == from) {
            continue;  // only the row above the next one; not part of the stream
        } else {
            const uint8_t* above = row - rowBytes;
            for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(row[i] - above[i]);
        }
    }
    const uint8_t* data = worker.filtered.data() + size_t(before) * filteredRow;
    slice.length = size_t(slice.endRow - slice.firstRow) * filteredRow;
    slice.adler = adler32_z(adler32(0, nullptr, 0), data, slice.length);

    z_stream& z = worker.z;
    if (!worker.ready || deflateReset(&z) != Z_OK) {
        slice.failed = true;
        return;
    }
    worker.deflated.resize(deflateBound(&z, uLong(slice.length)) + 16);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(slice.length);
    z.next_out = worker.deflated.data();
    z.avail_out = uInt(worker.deflated.size());
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    slice.failed = last ? status != Z_STREAM_END : (status != Z_OK || z.avail_in != 0);
    slice.deflated.assign(worker.deflated.data(), worker.deflated.data() + z.total_out);
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// One chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t length)
{
    Put32(out, uint32_t(length));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    Put32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(length + 4))));
}

void PutData(std::vector<uint8_t>& out, const uint8_t* data, size_t length)
{
    for (size_t at = 0; at < length; at += kMaxChunk) PutChunk(out, "IDAT", data + at, std::min(kMaxChunk, length - at));
}

// Runs every slice, on up to threads threads (the caller's among them).
void DeflateAll(const PngFormat& format, const PngRowSource& source, std::vector<Slice>& slices, unsigned threads)
{
    std::atomic<size_t> next{0};
    auto work = [&](unsigned number) {
        Worker worker(number);
        for (size_t i; (i = next.fetch_add(1)) < slices.size();)
            Deflate(format, source, worker, slices[i], i + 1 == slices.size());
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads && t < slices.size(); ++t) {
        try {
            helpers.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;  // fewer threads: the rest is done by those there are
        }
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace

unsigned PngThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

bool EncodePng(const PngFormat& format, const PngRowSource& source, unsigned threads, std::vector<uint8_t>& out,
               std::string& error)
{
    out.clear();
    if (format.width <= 0 || format.height <= 0 || (format.channels != 1 && format.channels != 3) ||
        size_t(format.width) * size_t(format.channels) >= kMaxChunk) {
        error = "The picture has no pixels to write as a PNG image.";
        return false;
    }
    try {
        const size_t filteredRow = size_t(format.width) * size_t(format.channels) + 1;
        const int sliceRows = int(std::max<size_t>(1, kSliceBytes / filteredRow));
        std::vector<Slice> slices;
        for (int y = 0; y < format.height; y += sliceRows) {
            Slice& slice = slices.emplace_back();
            slice.firstRow = y;
            slice.endRow = std::min(format.height, y + sliceRows);
        }
        DeflateAll(format, source, slices, std::max(1u, threads));

        static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        out.assign(std::begin(kSignature), std::end(kSignature));
        std::vector<uint8_t> header;
        Put32(header, uint32_t(format.width));
        Put32(header, uint32_t(format.height));
        // Bit depth 8; colour type 0 (gray) or 2 (RGB); deflate; adaptive filters; no interlace.
        header.insert(header.end(), {8, uint8_t(format.channels == 1 ? 0 : 2), 0, 0, 0});
        PutChunk(out, "IHDR", header.data(), header.size());

        static const uint8_t kZlibHeader[] = {0x78, 0x01};  // deflate, 32 KiB window, fastest level
        PutChunk(out, "IDAT", kZlibHeader, sizeof kZlibHeader);
        uLong adler = adler32(0, nullptr, 0);
        for (const Slice& slice : slices) {
            if (slice.failed) {
                error = "The PNG image could not be compressed (zlib failed).";
                out.clear();
                return false;
            }
            PutData(out, slice.deflated.data(), slice.deflated.size());
            adler = adler32_combine(adler, slice.adler, z_off_t(slice.length));
        }
        std::vector<uint8_t> check;
        Put32(check, uint32_t(adler));
        PutChunk(out, "IDAT", check.data(), check.size());
        PutChunk(out, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to write the PNG image.";
        out.clear();
        return false;
    }
    return true;
}

bool EncodePng(const PngFormat& format, const uint8_t* pixels, std::vector<uint8_t>& out, std::string& error)
{
    const size_t rowBytes = size_t(std::max(0, format.width)) * size_t(std::max(0, format.channels));
    const PngRowSource rows = [&](unsigned, int from, int to, uint8_t* into) {
        std::copy(pixels + size_t(from) * rowBytes, pixels + size_t(to) * rowBytes, into);
    };
    return EncodePng(format, rows, PngThreads(), out, error);
}

}  // namespace korvanel
