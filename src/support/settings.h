// The program's own texts that are ours to choose, in one place.
#pragma once

namespace vortel::settings {

inline constexpr const char* kProgramName = "vortel";
// The one version number, from project(VERSION) in CMakeLists.txt: the
// help screen, the listing, --version, the package and the manual page.
#ifndef VORTEL_VERSION
#error "VORTEL_VERSION is set by the build, from project(VERSION) in CMakeLists.txt"
#endif
inline constexpr const char* kVersion = VORTEL_VERSION;
// In front of every console line this host adds to the DOS program's own.
inline constexpr const char* kHostPrefix = "vortel: ";
// The last line of the help screen.
inline constexpr const char* kMakersNotice =
    "Copyright (C) Quobba Software.  Free to copy and share.";
// The maker's bulletin board, named at the foot of every listing.
inline constexpr const char* kMakerBbsNumber = "(555) 010-1992";
// The line above it, naming the program that made the listing.
inline constexpr const char* kCreatedUsingLine =
    "This listing was created using VORTEL " VORTEL_VERSION;
// The last line of every listing.
inline constexpr const char* kClosingNotice = "Quobba Software - free to copy, use and share";

}  // namespace vortel::settings
