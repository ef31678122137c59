// Every input the building file's and the CSV's fuzzers kept or crashed on, replayed through the
// readers as the panel links them (toml++ as Debian ships it): the fuzz runs' findings stay
// fixed under the normal compilers and sanitizers.
#include "building_fuzz.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace vexa::fuzz {
namespace {

struct InputDir {
    const char* name;
    const char* path;
    std::string (*judge)(QByteArrayView);
    bool mayBeEmpty = false; // a fuzzer that has found nothing has no crashes to keep
};

void PrintTo(const InputDir& dir, std::ostream* os) {
    *os << dir.path;
}

class Replay : public testing::TestWithParam<InputDir> {};

TEST_P(Replay, KeepsItsPromises) {
    const QDir dir(QString::fromUtf8(GetParam().path));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty() && GetParam().mayBeEmpty)
        GTEST_SKIP() << GetParam().path << " holds no inputs";
    ASSERT_FALSE(files.isEmpty()) << GetParam().path << " holds no inputs";
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(GetParam().judge(file.readAll()), "") << name.toStdString();
    }
}

#define VEXA_INPUTS(Name, folder, judge)                                                                     \
    InputDir{#Name "Corpus", VEXA_FUZZ_DIR "/" folder "/corpus", judge},                                     \
        InputDir{#Name "Crashes", VEXA_FUZZ_DIR "/" folder "/crashes", judge, true}, InputDir {              \
#Name "Seeds", VEXA_FUZZ_DIR "/" folder "/seeds", judge                                              \
    }

INSTANTIATE_TEST_SUITE_P(Inputs, Replay,
                         testing::Values(VEXA_INPUTS(BuildingFile, "building_file", judgeBuilding),
                                         VEXA_INPUTS(Csv, "csv", judgeCsv)),
                         [](const testing::TestParamInfo<InputDir>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vexa::fuzz
