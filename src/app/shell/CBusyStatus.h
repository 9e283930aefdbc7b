#pragma once
// A scope guard around a long page operation: the wait cursor and "Please Wait..." (or the given text) while it
// lasts, "Ready" afterwards, through the page-image document's host.

#include <string>

namespace corv {

class IImageDocHost;

class CBusyStatus {
public:
    explicit CBusyStatus(IImageDocHost& host, const std::string& text = {});
    ~CBusyStatus();
    CBusyStatus(const CBusyStatus&) = delete;
    CBusyStatus& operator=(const CBusyStatus&) = delete;

private:
    IImageDocHost& m_host;
};

}  // namespace corv
