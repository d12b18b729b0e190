#pragma once

#include "caller_id_device.h"

namespace hy {

// No caller-ID box: never ready, offers no line.
class NoCallerId : public CallerIdDevice {
public:
    int init() override { return 0; }
    int setType(int) override { return 0; }
    int getCount() override { return 0; }
    int receiveCid(int, QByteArray *) override { return 0; }
};

} // namespace hy
