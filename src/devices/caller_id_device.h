#pragma once

#include <QByteArray>
#include <QString>

namespace hy {

// The calls the till makes on a caller-ID box for several telephone lines.
class CallerIdDevice {
public:
    virtual ~CallerIdDevice() = default;

    // Non-zero when the box is ready, 0 when it is not.
    virtual int init() = 0;
    // Selects the box's working mode; the till always passes 1. Result ignored.
    virtual int setType(int type) = 0;
    // The number of telephone lines the box offers (0 when it is not ready).
    virtual int getCount() = 0;
    // Asks line `line` (from 0) for a new call: -1 = device error, 0 = no new
    // call, any other value = a new call whose number (at most 17 bytes) is
    // now in `number`.
    virtual int receiveCid(int line, QByteArray *number) = 0;

    // What the box is, for the status line (empty: nothing to say).
    virtual QString description() const { return {}; }

    static constexpr int numberBufferSize = 17;
};

} // namespace hy
