/*
 * Forwards the till's contact (ic*) and contactless (dc*) card calls to the two installed library
 * objects, passing the shared deviceHandle along and recording each per-card result through keep
 * into lastStatus. setLibraries installs the libraries, called from the constructors or from
 * useConfiguredLibraries, which picks simulated, PC/SC or do-nothing libraries from the
 * configuration. Every install resets the handle, the status and both ready flags. icInitComm or
 * dcInit must run first, because they store the handle that every later call passes on.
 */
#include "card_reader.h"

#include "no_contact_card_library.h"
#include "no_contactless_card_library.h"
#include "pcsc/pcsc_contact_card_library.h"
#include "pcsc/pcsc_contactless_card_library.h"
#include "simulated_contact_card_library.h"
#include "simulated_contactless_card_library.h"

#include <QDir>

namespace hy {

// Delegates with the do-nothing libraries, so the open calls fail until other libraries are
// installed.
CardReader::CardReader()
    : CardReader(std::make_unique<NoContactCardLibrary>(), std::make_unique<NoContactlessCardLibrary>())
{
}

CardReader::CardReader(std::unique_ptr<ContactCardLibrary> contact, std::unique_ptr<ContactlessCardLibrary> contactless)
{
    setLibraries(std::move(contact), std::move(contactless));
}

void CardReader::setLibraries(std::unique_ptr<ContactCardLibrary> contact,
                              std::unique_ptr<ContactlessCardLibrary> contactless)
{
    // A null pointer is replaced by the do-nothing library, so m_contact and m_contactless are
    // never null and every forwarding call below can dereference them.
    m_contact = contact ? std::move(contact) : std::make_unique<NoContactCardLibrary>();
    m_contactless = contactless ? std::move(contactless) : std::make_unique<NoContactlessCardLibrary>();
    // The old handle belonged to the replaced libraries, so it and the ready flags are cleared
    // rather than carried over.
    deviceHandle = 0;
    lastStatus = 0;
    contactReady = false;
    contactlessReady = false;
    m_type = Config::DeviceType::None;
}

void CardReader::useConfiguredLibraries(const Config &config, const QString &programDir)
{
    if (config.reader.type == Config::DeviceType::Simulated) {
        // QDir keeps an absolute folder as given and resolves a relative one against programDir,
        // so "sim" becomes programDir/sim.
        const QString folder = QDir(programDir).absoluteFilePath(config.reader.folder);
        setLibraries(std::make_unique<SimulatedContactCardLibrary>(folder),
                     std::make_unique<SimulatedContactlessCardLibrary>(folder));
    } else if (config.reader.type == Config::DeviceType::Pcsc) {
        setLibraries(std::make_unique<PcscContactCardLibrary>(config.reader.name),
                     std::make_unique<PcscContactlessCardLibrary>(config.reader.name));
    } else {
        setLibraries(nullptr, nullptr);
    }
    // Must follow setLibraries, which resets m_type to None; any type other than Simulated or Pcsc
    // gets the do-nothing libraries and falls to the default case of statusText.
    m_type = config.reader.type;
}

QString CardReader::statusText() const
{
    QString what;
    switch (m_type) {
    case Config::DeviceType::Simulated:
        what = QStringLiteral("模拟");
        break;
    case Config::DeviceType::Pcsc: {
        // When both libraries are ready the contactless name wins; with neither ready, or a
        // library that reports no name, the text says not connected.
        QString name = contactReady ? m_contact->readerName() : QString();
        if (contactlessReady)
            name = m_contactless->readerName();
        what = name.isEmpty() ? QStringLiteral("PC/SC (未连接)") : QStringLiteral("PC/SC ") + name;
        break;
    }
    default:
        what = QStringLiteral("无");
    }
    return QStringLiteral("读卡器: ") + what;
}

qint32 CardReader::icInitComm()
{
    // The open result bypasses keep, so lastStatus still holds the previous call's result; a value
    // of 0 or below leaves deviceHandle marking the reader as not open.
    deviceHandle = m_contact->initComm(port);
    return deviceHandle;
}

qint16 CardReader::icStatus()
{
    return keep(m_contact->status(deviceHandle));
}

qint16 CardReader::icInitType(qint16 type)
{
    return keep(m_contact->initType(deviceHandle, type));
}

qint16 CardReader::icCheckPass4442Hex(const QString &key6hex)
{
    return keep(m_contact->checkPass4442Hex(deviceHandle, key6hex.toLatin1()));
}

qint16 CardReader::icReadCount4442()
{
    return keep(m_contact->readCount4442(deviceHandle));
}

qint16 CardReader::icReadHex(qint16 address, qint16 count, QByteArray *hex)
{
    return keep(m_contact->readHex(deviceHandle, address, count, hex));
}

qint16 CardReader::icRead(qint16 address, qint16 count, QByteArray *bytes)
{
    return keep(m_contact->read(deviceHandle, address, count, bytes));
}

qint16 CardReader::icWriteHex(qint16 address, qint16 count, const QByteArray &hex)
{
    return keep(m_contact->writeHex(deviceHandle, address, count, hex));
}

qint16 CardReader::icWrite(qint16 address, qint16 count, const QByteArray &bytes)
{
    return keep(m_contact->write(deviceHandle, address, count, bytes));
}

qint16 CardReader::icExitComm()
{
    return keep(m_contact->exitComm(deviceHandle));
}

qint32 CardReader::dcInit()
{
    deviceHandle = m_contactless->dcInit(port, baudRate);
    return deviceHandle;
}

qint16 CardReader::dcLoadKeyHex(qint16 mode, qint16 sector, const QString &key12hex)
{
    // The key is passed as its hex digit text, converted to Latin-1 bytes.
    return keep(m_contactless->loadKeyHex(deviceHandle, mode, sector, key12hex.toLatin1()));
}

qint16 CardReader::dcCard(qint16 mode, quint32 *serial)
{
    // Callers may pass no serial; the library then writes into this local, so it always gets a
    // valid pointer.
    quint32 ignored = 0;
    return keep(m_contactless->card(deviceHandle, mode, serial ? serial : &ignored));
}

qint16 CardReader::dcAuthentication(qint16 mode, qint16 sector)
{
    return keep(m_contactless->authentication(deviceHandle, mode, sector));
}

qint16 CardReader::dcRead(qint16 block, QByteArray *data)
{
    return keep(m_contactless->read(deviceHandle, block, data));
}

qint16 CardReader::dcWrite(qint16 block, const QByteArray &data)
{
    return keep(m_contactless->write(deviceHandle, block, data));
}

qint16 CardReader::dcHalt()
{
    return keep(m_contactless->halt(deviceHandle));
}

qint16 CardReader::dcBeep(quint16 duration)
{
    return keep(m_contactless->beep(deviceHandle, duration));
}

qint16 CardReader::dcReset(quint16 duration)
{
    return keep(m_contactless->reset(deviceHandle, duration));
}

qint16 CardReader::dcExit()
{
    return keep(m_contactless->exit(deviceHandle));
}

} // namespace hy
