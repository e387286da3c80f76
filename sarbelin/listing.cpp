// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the listing's lines straight into the listing's one buffer.
#include "sarbelin/listing.h"

#include <string>

#include "sarbelin/listing_builder.h"

namespace korvanel {

Listing BuildListing(const std::string& path, const CSong& song)
{
    Listing listing;
    ListingBuilder(listing).FillList(path, song);
    return listing;
}

bool StreamListing(const std::string& path, const CSong& song, const ListingSink& sink)
{
    Listing chunk;
    return ListingBuilder(chunk, &sink).FillList(path, song);
}

std::string EventLine(const CMIDIEvent& event)
{
    Listing listing;
    ListingBuilder(listing).OneEvent(event);
    return std::string(listing.Line(0));
}

}  // namespace korvanel
