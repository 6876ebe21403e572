// The walks of the configuration field table: a new record's values and the
// door's clamps.
#include "config/config_fields.h"

#include <cstring>

namespace {

// Low byte first, whatever the machine's own order. Bytes FF FF give -1 for a kConfigInt16 field
// and 65535 for a kConfigUint16 one.
long ReadNumber(const ConfigField& field, const uint8_t* at) {
    if (field.width == 1) return at[0];
    uint16_t bits = static_cast<uint16_t>(at[0] | at[1] << 8);
    return field.kind == kConfigInt16 ? static_cast<int16_t>(bits) : bits;
}

// Keeps only the low 8 or 16 bits of `number`, with no range check.
void WriteNumber(const ConfigField& field, uint8_t* at, long number) {
    if (field.width == 1) {
        at[0] = static_cast<uint8_t>(number);
        return;
    }
    uint16_t bits = static_cast<uint16_t>(number);
    at[0] = static_cast<uint8_t>(bits & 0xFF);
    at[1] = static_cast<uint8_t>(bits >> 8);
}

}  // namespace

void SetConfigDefaults(DoorConfig* config, size_t from) {
    uint8_t* record = reinterpret_cast<uint8_t*>(config);
    for (const ConfigField& field : kConfigFields) {
        // A field that starts before `from` stays untouched, so an upgraded 5.0 record keeps the
        // values just read from disk.
        if (field.offset < from) continue;
        uint8_t* at = record + field.offset;
        switch (field.kind) {
            case kConfigText:
                // Clearing the whole width supplies the NUL, which the copy below leaves out.
                std::memset(at, 0, field.width);
                if (field.byDefault != nullptr)
                    std::memcpy(at, field.byDefault, std::strlen(field.byDefault));
                break;
            case kConfigFlags:
                // The character '0', not a zero byte.
                std::memset(at, '0', field.width);
                break;
            default:
                WriteNumber(field, at, field.number);
                break;
        }
    }
}

// The pair check at the end needs both letter counts already clamped: minLetters is then at most
// 38, so minLetters + 5 cannot pass maxLetters' limit of 43. A record with 0 in both ends as 5 and
// 10.
void ApplyConfigClamps(DoorConfig* config) {
    uint8_t* record = reinterpret_cast<uint8_t*>(config);
    for (const ConfigField& field : kConfigFields) {
        // The IRQs' 0 is read by the port set-up (comm/), not here.
        if (field.kind != kConfigUint16) continue;
        uint8_t* at = record + field.offset;
        long number = ReadNumber(field, at);
        if (number == 0 && field.zeroMeans != 0) number = field.zeroMeans;
        if (field.doorHigh != 0 && number > field.doorHigh) number = field.doorHigh;
        WriteNumber(field, at, number);
    }
    // The one clamp between two fields.
    if (config->maxLetters <= config->minLetters)
        config->maxLetters = static_cast<uint16_t>(config->minLetters + 5);
}
