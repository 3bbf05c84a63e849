/*
 * Writes and reads the bit-stream payloads of file transfers (offer, chunk, answer, end), each
 * carrying a 32-bit transfer id, and checks the names peers offer. Readers go through a
 * StreamReader and return its complete() verdict, so a payload cut short yields false. readOffer
 * leaves the stream at the transfer id, and peekTransferId reads a leading id without moving the
 * read position.
 */
#include "vornet_file_messages.h"

#include <cstring>

#include "vornet_assert.h"
#include "vornet_stream_reader.h"

namespace Vornet_Private {

namespace FileMessages {

bool writeOffer(VNet_BitStream& out, const char* name, uint32_t size, uint32_t transferId, VNet_BitStream* userData)
{
    return out.addString(name) && out.addInt(size, 32) && out.addInt(transferId, 32) &&
           (!userData || out.addBitStream(userData));
}

bool readOffer(VNet_BitStream& in, char (&name)[kMaxNameBytes + 1], bool* plainName, uint32_t* size,
               uint32_t* transferId)
{
    // The wire length is taken before the copy so that isPlainFileName can compare it with strlen,
    // catching an embedded NUL or a name cut to fit the buffer.
    const unsigned length = in.getStringSize();
    in.getString(name, sizeof name);
    *plainName = isPlainFileName(name, length);
    StreamReader reader(in);
    *size = reader.getInt(32);
    VNet_BitStream::BitPos atId;
    // Rewinding here after the read lets the caller read the id again, then the user data behind
    // it.
    in.saveReadState(atId);
    *transferId = reader.getInt(32);
    in.restoreReadState(atId);
    return reader.complete();
}

unsigned chunkOverheadBytes()
{
    // The event item's framing (item and mode markers, order number, kind
    // and size fields, about 30 bits) and the 64 bits kept free for what
    // ends the section; the checking build adds a tag to each.
    constexpr unsigned kFramingBits = checkingBuild ? 320 : 128;
    VNet_BitStream probe(16);
    const char byte = 0;
    writeChunk(probe, UINT32_MAX, &byte, 1);
    // The probe's one data byte, 8 bits, is taken back out; for example, 56 bits written gives (56
    // - 8 + 128 + 7) / 8 = 22 bytes.
    return (probe.getBitCount() - 8 + kFramingBits + 7) / 8;
}

void writeChunk(VNet_BitStream& out, uint32_t transferId, const char* bytes, unsigned length)
{
    out.addInt(transferId, 32);
    out.addInt(length, 16);
    if (length > 0) out.addBuffer(const_cast<char*>(bytes), static_cast<unsigned short>(length));
}

bool readChunk(VNet_BitStream& in, uint32_t* transferId, char* bytes, unsigned* length)
{
    StreamReader reader(in);
    *transferId = reader.getInt(32);
    *length = reader.getInt(16);
    if (!reader.complete()) return false;
    // A zero length reads no buffer; otherwise the copy must return all length bytes.
    return *length == 0 || in.getBuffer(bytes, static_cast<unsigned short>(*length)) == *length;
}

void writeAnswer(VNet_BitStream& out, uint32_t transferId, bool accepted)
{
    out.addInt(transferId, 32);
    out.addBool(accepted);
}

bool readAnswer(VNet_BitStream& in, uint32_t* transferId, bool* accepted)
{
    StreamReader reader(in);
    *transferId = reader.getInt(32);
    *accepted = reader.getBool();
    return reader.complete();
}

void writeEnd(VNet_BitStream& out, uint32_t transferId)
{
    out.addInt(transferId, 32);
}

bool readEnd(VNet_BitStream& in, uint32_t* transferId)
{
    StreamReader reader(in);
    *transferId = reader.getInt(32);
    return reader.complete();
}

bool peekTransferId(VNet_BitStream& in, uint32_t* transferId)
{
    VNet_BitStream::BitPos saved;
    in.saveReadState(saved);
    // readEnd reads only a leading 32-bit id, so from the start it yields the id of any payload
    // that opens with one.
    in.resetReadState();
    const bool read = readEnd(in, transferId);
    in.restoreReadState(saved);
    return read;
}

}  // namespace FileMessages

bool isPlainFileName(const char* name, unsigned length)
{
    if (!name || length == 0 || std::strlen(name) != length) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

const char* finalPathComponent(const char* path)
{
    const char* last = path;
    for (const char* at = path; *at; ++at) {
        // "a/b\\c" gives "c", "dir/" gives an empty name, and a path without separators comes back
        // whole.
        if (*at == '/' || *at == '\\') last = at + 1;
    }
    return last;
}

}  // namespace Vornet_Private
