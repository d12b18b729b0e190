#pragma once

#include <QString>

namespace hy {

// What a card read gives the window.
struct CardReadResult {
    enum class Status {
        Read,    // a number was read: put `number` into the card-number field
        Unread,  // nothing read, nothing shown: the field keeps its text and the window goes on
        Stopped, // a message was shown: the window stops here
    };

    Status status = Status::Unread;
    QString number;

    bool isRead() const { return status == Status::Read; }
    bool stopped() const { return status == Status::Stopped; }

    static CardReadResult read(QString number) { return {Status::Read, std::move(number)}; }
    static CardReadResult unread() { return {Status::Unread, {}}; }
    static CardReadResult stop() { return {Status::Stopped, {}}; }
};

} // namespace hy
