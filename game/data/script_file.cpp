/*
 * Turns data into bytes in memory: StoreToBytes lets a callback write through an archive stream,
 * closes that before taking the device's bytes, and WriteScriptFile uses it to store code words as
 * one array.
 */
#include "game/data/script_file.h"

#include "engine/core/stream_device.h"

namespace Brask {

std::vector<std::uint8_t> StoreToBytes(const std::function<void(Zarngen::CArchiveStream&)>& write) {
    Zarngen::CMemoryDevice device("stored bytes");
    {
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Store);
        write(stream);
        stream.Close();
    }
    return device.Bytes();
}

std::vector<std::uint8_t> WriteScriptFile(std::span<const std::int32_t> words) {
    std::vector<std::uint32_t> unsignedWords(words.begin(), words.end());
    return StoreToBytes([&](Zarngen::CArchiveStream& stream) { stream.WriteWordArray(unsignedWords); });
}

} // namespace Brask
