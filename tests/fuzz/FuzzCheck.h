// What the fuzz targets share: a failed property aborts with one line, so that libFuzzer keeps
// the input and the replay test fails; and the input read from its front, from which a target
// takes its choices before the data it works on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace trelvik::fuzz {

inline void Check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// Past the input's end every byte reads as 0, so that a short input still makes a whole case.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    // The next `count` bytes (at most 4) as a little-endian number.
    uint32_t Number(size_t count) {
        uint32_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            value |= static_cast<uint32_t>(Byte()) << (8 * i);
        }
        return value;
    }
    bool Done() const { return position_ >= size_; }
    // The bytes not read yet.
    std::vector<uint8_t> Rest() const { return {data_ + position_, data_ + size_}; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// The whole input as text, for the readers of text files.
inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace trelvik::fuzz
