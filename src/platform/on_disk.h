#pragma once

namespace vortel::platform {

// Whether a listed file is on this host's disk: Unknown when the host
// could not look (its folder could not be read, say, for want of a file
// handle or of the right to read it), which is not the same as No.
enum class OnDisk : unsigned char { No, Yes, Unknown };

}  // namespace vortel::platform
