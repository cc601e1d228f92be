/*
 * Checks how samples are folded into minute rows and how profiles and spreads survive being turned
 * into bytes and back. The rollup cases feed samples one by one, collect the rows that add() hands
 * out, and then look at the minute still open. The codec tests pair exact round trips with damaged
 * input, which must decode to nothing rather than to a partial result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "../snapshot/profile_test_support.h"
#include "history/minute_rollup.h"
#include "history/profile_codec.h"
#include "history_test_support.h"

namespace telvix::history {
namespace {

using namespace testing;
using namespace std::string_view_literals;
using snapshot::entries;
using snapshot::lines;
using snapshot::ProfileMap;
using snapshot::text;

struct Fed {
    seconds at;  // after kMinute0
    std::optional<double> cpu;
    std::optional<double> ram;
};

// The samples field counts every sample of the minute, even one that lacks a value; a spread
// covers only the values present. Ram readings of 50, none and 40 give 3 samples but an average of
// 45.
struct ExpectedMinute {
    minutes start;  // after kMinute0
    std::int64_t samples;
    std::int64_t lastId;
    std::optional<Spread> cpu;
    std::optional<Spread> ram;
};

struct RollupCase {
    const char* name;
    std::vector<Fed> fed;
    std::vector<ExpectedMinute> finished;  // rows add() hands out, in order
    std::optional<ExpectedMinute> open;    // the minute still in progress
};

class RollupTest : public ::testing::TestWithParam<RollupCase> {};

TEST_P(RollupTest, FoldsSamplesIntoMinutes) {
    const RollupCase& c = GetParam();
    MinuteRollup rollup;
    std::vector<MinuteRow> finished;
    std::int64_t id = 0;
    for (const Fed& f : c.fed) {
        // Ids start at 1 and follow the order of feeding, so lastId in a case is the position of
        // the minute's last sample. A row comes back only when a sample falls in a different
        // minute, earlier or later; that sample then opens the next row.
        if (auto row = rollup.add(++id, sample(kMinute0 + f.at, f.cpu, f.ram))) {
            finished.push_back(*row);
        }
    }
    auto check = [](const MinuteRow& got, const ExpectedMinute& want) {
        EXPECT_EQ(got.start, utc(kMinute0 + want.start));
        EXPECT_EQ(got.samples, want.samples);
        EXPECT_EQ(got.lastSampleId, want.lastId);
        EXPECT_EQ(got[Value::Cpu], want.cpu);
        EXPECT_EQ(got[Value::Ram], want.ram);
        // No case feeds a temperature, so a value that was never seen must stay absent instead of
        // turning into zero.
        EXPECT_EQ(got[Value::Temperature], std::nullopt);
    };
    ASSERT_EQ(finished.size(), c.finished.size());
    for (std::size_t i = 0; i < finished.size(); ++i) {
        check(finished[i], c.finished[i]);
    }
    // Both sides must agree on whether a minute is open before check() dereferences current().
    ASSERT_EQ(rollup.current().has_value(), c.open.has_value());
    if (c.open) {
        check(*rollup.current(), *c.open);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollupTest,
    ::testing::Values(RollupCase{"nothing", {}, {}, std::nullopt},
                      RollupCase{
                          "one_minute_open",
                          {{0s, 10, 50}, {30s, 30, std::nullopt}, {59s, 20, 40}},
                          {},
                          ExpectedMinute{0min, 3, 3, Spread{20, 10, 30}, Spread{45, 40, 50}}},
                      RollupCase{"next_minute_closes_the_first",
                                 {{1s, 10, 1}, {2s, 20, 2}, {60s, 90, std::nullopt}},
                                 {{0min, 2, 2, Spread{15, 10, 20}, Spread{1.5, 1, 2}}},
                                 ExpectedMinute{1min, 1, 3, Spread{90, 90, 90}, std::nullopt}},
                      RollupCase{"a_gap_of_minutes_leaves_no_empty_rows",
                                 {{0s, 1, 1}, {600s, 2, 2}},
                                 {{0min, 1, 1, Spread{1, 1, 1}, Spread{1, 1, 1}}},
                                 ExpectedMinute{10min, 1, 2, Spread{2, 2, 2}, Spread{2, 2, 2}}},
                      RollupCase{"clock_set_back_starts_a_row_of_its_own",
                                 {{125s, 5, 5}, {126s, 7, 7}, {10s, 1, 1}, {11s, 3, 3}},
                                 {{2min, 2, 2, Spread{6, 5, 7}, Spread{6, 5, 7}}},
                                 ExpectedMinute{0min, 2, 4, Spread{2, 1, 3}, Spread{2, 1, 3}}},
                      RollupCase{"negative_values_keep_their_minimum",
                                 {{0s, -4, std::nullopt}, {1s, -1, std::nullopt}},
                                 {},
                                 ExpectedMinute{0min, 2, 2, Spread{-2.5, -4, -1}, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileCodecTest, ReadsBackExactly) {
    // The map gathers the awkward shapes: an empty key, bytes that are not valid UTF-8, a zero
    // byte kept by the explicit length of 4, nested entries, an empty list, and a line of 300
    // characters, whose length does not fit in one byte.
    const ProfileMap map{
        {"", text("")},
        {"cpu", entries({{"Model", text(std::string("x\xff\x00y", 4))},
                         {"deep", entries({{"a", lines({})}})}})},
        {"raw_lines", lines({"one", "", std::string(300, 'z')})},
    };
    const auto decoded = decodeProfile(encodeProfile(map));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, map);
    // An empty map is a valid profile and must be told apart from a refusal, which yields no value
    // at all.
    EXPECT_EQ(decodeProfile(encodeProfile({})), ProfileMap{});
}

TEST(ProfileCodecTest, RefusesDamagedBytes) {
    const std::string good =
        encodeProfile({{"k", text("value")}, {"l", lines({"a", "b"})}, {"m", entries({})}});
    // Every proper prefix must fail, the one of zero bytes included: even an empty map is encoded
    // as something.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_FALSE(decodeProfile(good.substr(0, cut))) << "cut at " << cut;
    }
    EXPECT_FALSE(decodeProfile(good + "x"));
    EXPECT_FALSE(decodeProfile("\x01\x01k?"sv));                      // unknown tag
    // The sv suffix takes the length from the literal; a plain C string would end at the first
    // zero byte and test a shorter input.
    EXPECT_FALSE(decodeProfile("\x02\x01k\x73\x00\x01k\x73\x00"sv));  // repeated key
    EXPECT_FALSE(decodeProfile("\x01\x01k\x6c\xff\xff\xff\x0f"sv));   // list longer than the bytes
    // Builds a hundred maps nested in one another around an empty one. No byte is missing, so the
    // refusal has to come from the depth.
    std::string deep;
    for (int i = 0; i < 100; ++i) {
        deep += "\x01\x01k\x6d";
    }
    deep += '\0';
    EXPECT_FALSE(decodeProfile(deep));
}

TEST(SpreadCodecTest, ReadsBackExactlyAndRefusesDamage) {
    Spreads spreads{};
    // The fields are average, minimum and maximum. Negative zero, a very large number and the
    // smallest subnormal would show any detour through text or a narrower type.
    spreads[0] = Spread{1.5, -0.0, 1e300};
    spreads[kValueCount - 1] = Spread{std::numeric_limits<double>::denorm_min(), 2, 3};
    const std::string bytes = encodeSpreads(spreads);
    // One byte per value says whether it is present, and a present one adds three doubles of 8
    // bytes, hence 24 for each of the two set here.
    EXPECT_EQ(bytes.size(), kValueCount + 2 * 24);
    const auto decoded = decodeSpreads(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, spreads);
    // Negative zero compares equal to zero, so the comparison above cannot notice a lost sign.
    EXPECT_TRUE(std::signbit((*decoded)[0]->min));
    EXPECT_EQ(bytes.substr(1, 8), "\0\0\0\0\0\0\xf8\x3f"sv);  // 1.5, little-endian
    EXPECT_FALSE(decodeSpreads(bytes.substr(0, bytes.size() - 1)));
    // Bytes past the known values are still checked: a presence byte must be 0 or 1, and a 1 must
    // be followed by all 24 bytes, not 23.
    EXPECT_FALSE(decodeSpreads(bytes + '\2'));
    EXPECT_FALSE(decodeSpreads(bytes + '\1' + std::string(23, '\0')));
    EXPECT_FALSE(decodeSpreads(std::string(8, '\2')));
    EXPECT_TRUE(decodeSpreads(std::string(8, '\0')));
}

TEST(SpreadCodecTest, MinutesOfOtherReleasesReadWithTheValuesBothKnow) {
    Spreads spreads{};
    spreads[0] = Spread{10, 5, 20};
    spreads[kValueCount - 1] = Spread{1, 1, 1};
    const std::string current = encodeSpreads(spreads);
    // An earlier release stored fewer values: the first, then absent ones.
    const std::string earlier = current.substr(0, 25) + std::string(2, '\0');
    // 25 bytes are the first value's presence byte and its three doubles; with two absent values
    // after it, the input holds three values in all.
    const auto fromEarlier = decodeSpreads(earlier);
    ASSERT_TRUE(fromEarlier);
    EXPECT_EQ((*fromEarlier)[0], spreads[0]);
    // Values the shorter input does not reach read as absent.
    for (std::size_t v = 1; v < kValueCount; ++v) {
        EXPECT_FALSE((*fromEarlier)[v]) << v;
    }
    // A later one stores more after ours, present or not.
    std::string later = current + '\0' + '\1' + std::string(24, '\x40');
    // The extra values, one absent and one present, are stepped over and leave no trace in the
    // result.
    const auto fromLater = decodeSpreads(later);
    ASSERT_TRUE(fromLater);
    EXPECT_EQ(*fromLater, spreads);
}

TEST(ProfileCodecTest, HashIsStable) {
    // FNV-1a test vectors: stored hashes must mean the same in every build.
    EXPECT_EQ(contentHash(""), 0xcbf29ce484222325ULL);
    // FNV-1a xors each byte in before it multiplies; swapping the two steps gives different hashes
    // for the same text.
    EXPECT_EQ(contentHash("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(contentHash("foobar"), 0x85944171f73967e8ULL);
}

}  // namespace
}  // namespace telvix::history
