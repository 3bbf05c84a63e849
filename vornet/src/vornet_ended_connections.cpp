#include "vornet_ended_connections.h"

#include "vornet/vornet.h"
#include "vornet_address_key.h"
#include "vornet_control_private.h"
#include "vornet_core.h"
#include "vornet_packet.h"
#include "vornet_socket.h"
#include "vornet_stream_reader.h"

namespace Vornet_Private {

EndedConnections::~EndedConnections()
{
    for (auto* node = m_records.first(); node; node = node->next) delete node->payload;
}

void EndedConnections::keep(const VNet_Address& peer, const AckSection& section, const SimulatedLink& link,
                            uint32_t now)
{
    const uint64_t key = addressKey(peer);
    if (key == kMatchlessAddressKey) return;
    if (Record* former = find(key)) drop(former);
    if (m_records.count() >= kMostRecords) drop(m_records.first()->payload);
    auto* record = new Record;
    if (!record) return;
    record->peer = peer;
    record->key = key;
    record->section = section;
    record->link = link;
    record->endedAt = now;
    if (!m_records.append(record)) delete record;
}

bool EndedConnections::answer(VNet_Packet* packet, VNet_Control_Private* control)
{
    if (m_records.count() == 0) return false;
    Record* record = find(addressKey(packet->getSource()));
    if (!record) return false;
    VNet_BitStream* stream = packet->getStream();
    VNet_BitStream::BitPos start;
    stream->saveReadState(start);
    StreamReader reader(*stream);
    const bool numbered = reader.getBool();
    const int32_t kind = numbered ? VNet_Connection::readKind(stream) : KindRawData;
    const auto number = static_cast<uint8_t>(numbered ? reader.getInt(4) : 0);
    const bool complete = reader.complete();
    stream->restoreReadState(start);
    if (kind == KindConnectRequest) {
        drop(record);
        return false;
    }
    if (!numbered || !complete) return true;
    AckSection section;
    if (answerTo(*record, kind, number, &section)) sendSection(*record, section, control);
    return true;
}

// A disconnect, under whatever number, is the peer's end, sent again:
// everything before it counts as received, since the peer sends it only
// once its ordered data is delivered, and what else it still waits for
// ends with it. The section names the newer of the disconnect's number and
// the last the connection took, which the peer may have heard of already.
// A copy of a packet the connection took is answered with the section the
// connection wrote last, which names it. Anything else is news to no one:
// no answer, so that a peer that is not ending (its disconnect was forged)
// times out as it would have.
bool EndedConnections::answerTo(const Record& record, int32_t kind, uint8_t number, AckSection* section)
{
    const int behind = (record.section.last() - number) & 15;
    const bool inWindow = behind < VNet_Connection::kWindow;
    if (kind == KindDisconnect) {
        const int last = inWindow ? record.section.last() : number;
        section->first = static_cast<uint8_t>((last - 7) & 15);
        section->received = 0xFF;
        return true;
    }
    if (!inWindow || !((record.section.received >> (7 - behind)) & 1)) return false;
    *section = record.section;
    return true;
}

// Through the loss and lag simulations, which stand for the network, as
// the connection's own packets went.
void EndedConnections::sendSection(Record& record, const AckSection& section, VNet_Control_Private* control)
{
    VNet_Socket* socket = control->socketForAddress(record.peer);
    VNet_Packet* packet = socket ? socket->packets().makePacket(8) : nullptr;
    if (!packet) return;
    packet->setDestination(record.peer);
    packet->setMode(ModeRaw);
    packet->setKind(KindAckOnly);
    if (!socket->addPacketHeader(packet, control->controlId, record.peer.getControlID(), 0)) {
        delete packet;
        return;
    }
    VNet_BitStream* stream = packet->getStream();
    stream->addBool(false);
    stream->addBool(true);
    writeAckSection(stream, section);
    if (record.link.drops(control->simulatedLoss)) {
        delete packet;
        return;
    }
    const uint32_t lag = record.link.lagOr(control->simulatedLag);
    if (lag == 0) {
        control->routePacket(packet);
        return;
    }
    packet->setTime(Vornet::getTime() + lag);
    control->keepInFlight(packet);
}

void EndedConnections::expire(uint32_t now)
{
    const uint32_t life = connectionTimeout();
    for (auto* node = m_records.first(); node;) {
        Record* record = node->payload;
        if (now - record->endedAt <= life) {
            node = node->next;
            continue;
        }
        node = m_records.remove(node);
        delete record;
    }
}

EndedConnections::Record* EndedConnections::find(uint64_t key) const
{
    for (auto* node = m_records.first(); node; node = node->next) {
        if (node->payload->key == key) return node->payload;
    }
    return nullptr;
}

void EndedConnections::drop(Record* record)
{
    m_records.remove(m_records.find(record));
    delete record;
}

}  // namespace Vornet_Private
