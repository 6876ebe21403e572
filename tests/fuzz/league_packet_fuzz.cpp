// A league packet of any bytes through its check: what passes is exactly
// what the writer makes of it, so nothing was taken loosely or half-read.
#include <string>

#include "league/packet.h"
#include "tests/fuzz/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Begin();
    std::string text(reinterpret_cast<const char*>(data), size);
    LeaguePacket packet;
    std::string error;
    if (ParsePacket(text, &packet, &error)) {
        fuzz::Check(PacketText(packet) == text, "an accepted packet is written back the same");
        fuzz::Check(packet.players.size() <= kMostPlayers, "players within bounds");
        for (const LeaguePlayer& p : packet.players)
            fuzz::Check(ValidName(p.name, 25) && p.solved <= 65535 && p.failed <= 65535,
                        "names and counts within bounds");
    } else {
        fuzz::Check(!error.empty(), "a refusal gives its reason");
    }
    return 0;
}
