// Runs a fuzz target without libFuzzer, so that the ordinary build compiles every target and
// the test run feeds it its corpus: each file as it is, cut short at several lengths, with
// single bytes changed at fixed pseudo-random places, and a few inputs of its own (nothing,
// one byte, a database header with nothing behind it). A crash or hang fails the test; the
// clang build with -DKX_FUZZ=ON is where the real fuzzing runs.
//
//   replay_<target> <file or folder>...

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Bytes = std::vector<uint8_t>;

void Feed(const Bytes& bytes)
{
    // A copy of exactly the input's length, so that a read past its end is a read past the block.
    auto* copy = new uint8_t[bytes.empty() ? 1 : bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    LLVMFuzzerTestOneInput(copy, bytes.size());
    delete[] copy;
}

size_t FeedWithVariants(const Bytes& bytes)
{
    size_t runs = 0;
    Feed(bytes);
    ++runs;
    if (bytes.empty())
        return runs;
    // Cut short: at 1/16 steps and just before the end.
    for (size_t i = 1; i < 16; ++i) {
        const size_t cut = bytes.size() * i / 16;
        if (cut > 0 && cut < bytes.size()) {
            Feed(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
            ++runs;
        }
    }
    Feed(Bytes(bytes.begin(), bytes.end() - 1));
    ++runs;
    // One byte changed at a time; a fixed generator keeps each run the same.
    uint32_t state = 2463534242u ^ uint32_t(bytes.size());
    for (int i = 0; i < 32; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        Bytes changed = bytes;
        const size_t at = state % changed.size();
        const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, uint8_t(changed[at] ^ 0x01), uint8_t(state >> 8)};
        changed[at] = values[(state >> 16) % std::size(values)];
        Feed(changed);
        ++runs;
    }
    return runs;
}

bool ReadFile(const std::filesystem::path& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    size_t files = 0;
    size_t runs = 0;
    const char header[] = "SQLite format 3";
    for (const Bytes& own : {Bytes{}, Bytes{0}, Bytes(std::begin(header), std::end(header))})
        runs += FeedWithVariants(own);

    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> paths;
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], error))
                if (entry.is_regular_file())
                    paths.push_back(entry.path());
        } else {
            paths.emplace_back(argv[i]);
        }
        if (error) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[i], error.message().c_str());
            return 2;
        }
        for (const auto& path : paths) {
            Bytes bytes;
            if (!ReadFile(path, bytes)) {
                std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
                return 2;
            }
            ++files;
            runs += FeedWithVariants(bytes);
        }
    }
    std::printf("%zu corpus files, %zu inputs, no fault\n", files, runs);
    return 0;
}
