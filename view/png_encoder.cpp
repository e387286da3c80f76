// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/png_encoder.h"

#include <algorithm>
#include <memory>
#include <new>

#include "view/deflate_parts.h"

namespace korvanel {
namespace {

constexpr uint8_t kFilterUp = 2;
constexpr size_t kSliceBytes = size_t(256) << 10;  // filtered bytes a thread compresses at once
constexpr size_t kMaxChunk = size_t(1) << 30;      // PNG chunks hold less than 2^31 bytes

struct Slice {
    int firstRow = 0, endRow = 0;
};

// What one thread keeps from slice to slice (fresh memory costs a page fault a page).
struct Worker {
    explicit Worker(unsigned n) : number(n) {}
    unsigned number;
    // Runs of equal bytes only (what the filtered picture is made of): a quarter smaller
    // than level 1's matches, as fast.
    PartDeflater deflater{1, Z_RLE};
    std::vector<uint8_t> raw, filtered;
};

// Compresses one slice as a part of the image's deflate stream.
void Deflate(const PngFormat& format, const PngRowSource& source, Worker& worker, const Slice& slice, bool last,
             DeflatedPart& part)
{
    const size_t rowBytes = size_t(format.width) * size_t(format.channels), filteredRow = rowBytes + 1;
    const int before = slice.firstRow > 0 ? 1 : 0;  // the row above the first, for the filter
    const int from = slice.firstRow - before;
    worker.raw.resize(size_t(slice.endRow - from) * rowBytes);
    source(worker.number, from, slice.endRow, worker.raw.data());
    // Each row as the file holds it: the filter byte, then each byte less the one above it
    // (the row above row 0 is zeros).
    worker.filtered.resize(size_t(slice.endRow - slice.firstRow) * filteredRow);
    for (int y = slice.firstRow; y < slice.endRow; ++y) {
        const uint8_t* row = worker.raw.data() + size_t(y - from) * rowBytes;
        uint8_t* out = worker.filtered.data() + size_t(y - slice.firstRow) * filteredRow;
        *out++ = kFilterUp;
        if (y == 0) {
            std::copy_n(row, rowBytes, out);
        } else {
            const uint8_t* above = row - rowBytes;
            for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(row[i] - above[i]);
        }
    }
    worker.deflater.Deflate(worker.filtered.data(), worker.filtered.size(), last, part);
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
    for (size_t at = 0; at < length; at += kMaxChunk)
        PutChunk(out, "IDAT", data + at, std::min(kMaxChunk, length - at));
}

}  // namespace

unsigned PngThreads()
{
    return DeflateThreads();
}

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
        for (int y = 0; y < format.height; y += sliceRows)
            slices.push_back({y, std::min(format.height, y + sliceRows)});
        std::vector<DeflatedPart> parts(slices.size());
        threads = std::max(1u, std::min<unsigned>(threads, unsigned(slices.size())));
        std::vector<std::unique_ptr<Worker>> workers;
        for (unsigned t = 0; t < threads; ++t) workers.push_back(std::make_unique<Worker>(t));
        RunOnThreads(slices.size(), threads, [&](unsigned worker, size_t i) {
            Deflate(format, source, *workers[worker], slices[i], i + 1 == slices.size(), parts[i]);
        });

        static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        out.assign(std::begin(kSignature), std::end(kSignature));
        std::vector<uint8_t> ihdr;
        Put32(ihdr, uint32_t(format.width));
        Put32(ihdr, uint32_t(format.height));
        // Bit depth 8; colour type 0 (gray) or 2 (RGB); deflate; adaptive filters; no interlace.
        ihdr.insert(ihdr.end(), {8, uint8_t(format.channels == 1 ? 0 : 2), 0, 0, 0});
        PutChunk(out, "IHDR", ihdr.data(), ihdr.size());

        const std::vector<uint8_t> header = ZlibHeader(1), trailer = ZlibTrailer(parts);
        PutChunk(out, "IDAT", header.data(), header.size());
        for (const DeflatedPart& part : parts) {
            if (part.failed) {
                error = "The PNG image could not be compressed (zlib failed).";
                out.clear();
                return false;
            }
            PutData(out, part.bytes.data(), part.bytes.size());
        }
        PutChunk(out, "IDAT", trailer.data(), trailer.size());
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
