#include "shell/texts.h"

namespace cvx {

const char product_line[] = "Corvane Message Tools 0.61";
// Plain ASCII on purpose: the bottom bar stops a right-aligned text at the first
// character of code 128 or above.
const char maker_notice[] = "Copyright (C) 2026 The CVX Developers";

const char* const notice1_lines[notice1_count] = {
    "",
    "Corvane Message Tools 0.61",
    "",
    "Public Beta Release",
    "",
    "Written by the CVX Developers",
    "Independent Of The Corvane",
    "Development Team",
    "",
    "Copyright (C) 2026 The CVX Developers",
    "All Rights Reserved",
    "",
    "All rights in the Corvane BBS product belong to",
    "the Corvane Development Team",
    "",
};

// Lines 1 and 3 to 8 are padded to 68 characters: they set the box's width.
const char* const notice2_lines[notice2_count] = {
    "*NOTICE*    *NOTICE*    *NOTICE*    *NOTICE*    *NOTICE*    *NOTICE*",
    "",
    "This software package is currently undergoing Beta testing.  Please ",
    "notify the author at the address below of any problems or errors you",
    "encounter.  The official public release of this product will be in a",
    "few weeks, sometime in November.  The author is continuously adding ",
    "new functionality to this package to provide more versatile use of a",
    "single product.  If you are not in the United States, and would like",
    "to become a support site for this package, send QuillNet mail to",
    "the address listed below.  Thank you for your interest in CVX.     ",
    "",
    "",
    "The latest version is always available on The Lantern Post BBS",
    "(555) 555-0142  V.32bis/V.42bis  QuillNet 7:301/16",
    "9600+ FREQ Magic Name: CVX",
};

// Line 2 is 70 blanks: it makes the box 74 columns wide.
const char* const general_help_lines[general_help_count] = {
    "CVX - Corvane Message Tools - Help Information",
    "                                                                      ",
    "Enter CVX <cmd>, where <cmd> is one of the following:",
    "",
    "EXPORT - Export selected messages to text file(s)",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

}  // namespace cvx
