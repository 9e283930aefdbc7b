#pragma once
// The printers the local print server (CUPS) offers, by queue name. The PDF printer preference and its printer
// list read them; printing itself goes through the toolkit's printer, which asks the same server.

#include <optional>
#include <string>
#include <vector>

namespace corv {

// The queue names in the server's order; nothing when the server cannot be reached or refuses the request
// (which callers treat as "no printer known", not as an empty list they could trust).
std::optional<std::vector<std::string>> EnumerateLocalPrinters();

}  // namespace corv
