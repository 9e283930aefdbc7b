#include "platform/desktop/LocalPrinters.h"

#include <cups/cups.h>

#include <string_view>

namespace corv {

std::optional<std::vector<std::string>> EnumerateLocalPrinters() {
    // The server's own printer list: the list of destinations would also browse the network and take seconds.
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");  // takes the request
    if (response == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    // No printer at all is an answer of its own: the server says "not found" and sends no printer group.
    if (ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE &&
        ippGetStatusCode(response) != IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(response);
        return std::nullopt;
    }
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute != nullptr;
         attribute = ippNextAttribute(response))
        if (ippGetGroupTag(attribute) == IPP_TAG_PRINTER && ippGetName(attribute) != nullptr &&
            std::string_view(ippGetName(attribute)) == "printer-name")
            if (const char* name = ippGetString(attribute, 0, nullptr))
                names.emplace_back(name);
    ippDelete(response);
    return names;
}

}  // namespace corv
