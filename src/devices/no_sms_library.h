#pragma once

#include "sms_library.h"

namespace hy {

// No SMS library: nothing is sent, nothing changes.
class NoSmsLibrary : public SmsLibrary {
public:
    bool Sendsms(const QString &, const QString &, const QString &, const QString &, const QString &,
                 const QString &) override
    {
        return false;
    }
    bool Editpwd(const QString &, const QString &, const QString &) override { return false; }
};

} // namespace hy
