// Large configuration files: loading and saving take time in proportion to the file. A file of
// many sections, or one section of many values, once made every start quadratic in its size.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/IniFile.h"

namespace {

// Processor time of this process, so that other work on a busy machine does not count.
double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct ScaleCase {
    const char* name;
    std::string (*make)(int count);
    // A lookup of the last name made, in another letter case.
    const char* section;
    const char* key;
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

// Every section with a comment and a value, in normal form already.
std::string ManySections(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "[Section " + n + "]\r\n;about " + n + "\r\nkey=" + n + "\r\n\r\n";
    }
    return text;
}

std::string ManyValuesInOneSection(int count) {
    std::string text = "[One]\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "key " + n + "=" + n + "\r\n";
    }
    return text + "\r\n";
}

class IniScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// 60,000 lookups of a walk over up to 60,000 names take well over half a minute even in an
// optimised build; one hashed lookup each takes a fraction of a second. The bound lies far from
// both, so a slow or busy machine passes and the quadratic reader fails on any machine.
TEST_P(IniScaleTest, LoadAndSaveTakeTimeInProportionToTheFile) {
    constexpr int kCount = 60000;
    constexpr double kBoundSeconds = 8.0;
    const std::string text = GetParam().make(kCount);

    const double start = CpuSeconds();
    CIniFile ini(L"");
    EXPECT_TRUE(ini.LoadFromText(text));
    const std::string saved = ini.SaveToText();
    const double elapsed = CpuSeconds() - start;

    EXPECT_EQ(saved, text) << "the file was in normal form already";
    EXPECT_LT(elapsed, kBoundSeconds) << "loading and saving " << text.size() << " bytes";
    EXPECT_EQ(ini.GetEntryInt(GetParam().section, GetParam().key, -1), kCount - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, IniScaleTest,
    ::testing::Values(ScaleCase{"ManySections", &ManySections, "SECTION 59999", "Key"},
                      ScaleCase{"ManyValues", &ManyValuesInOneSection, "one", "KEY 59999"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
