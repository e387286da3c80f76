// SPDX-License-Identifier: GPL-3.0-or-later
// The listing log through the document's atomic writer, whole or a chunk at a time.
#include "sarbelin/listing_log.h"

namespace korvanel {

bool ListingLogWriter::OpenOnce()
{
    if (m_opened) return m_file.IsOpen();
    m_opened = true;
    return m_file.Open(m_path, m_error);
}

bool ListingLogWriter::Add(const Listing& chunk)
{
    // A chunk's buffer already is its part of the log: each line and its CR LF.
    return OpenOnce() && m_file.Write(chunk.LogBytes(), m_error);
}

bool ListingLogWriter::Finish(std::string& error)
{
    // A listing always has its header lines; the empty log is for the writer alone.
    if (!OpenOnce() || !m_file.Commit(m_error)) {
        error = m_error;
        return false;
    }
    return true;
}

bool WriteListingLog(const Listing& listing, const std::string& path, std::string& error)
{
    ListingLogWriter log(path);
    log.Add(listing);  // a failure is Finish's to tell
    return log.Finish(error);
}

bool WriteListingLog(const std::string& name, const CSong& song, const std::string& path, std::string& error)
{
    ListingLogWriter log(path);
    // The listing stops early only when the log failed, and Finish then says why.
    StreamListing(name, song, [&log](const Listing& chunk) { return log.Add(chunk); });
    return log.Finish(error);
}

}  // namespace korvanel
