/*
 * Checks that the kernel's memory figures, given in kB, come out as bytes of total and used memory
 * and swap. Figures that contradict each other give zero used, while a missing or malformed one
 * fails the whole reading.
 */
#include "monitor/memory_detail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace telvix::monitor {
namespace {

TEST(ParseMemoryDetail, GivesMemoryAndSwapInBytes) {
    const auto detail = readMemoryDetail(std::filesystem::path(TELVIX_FIXTURES) / "proc/typical");
    ASSERT_TRUE(detail) << detail.error().message;
    // (16318604 - 9204412 - 381220 - (4212876 + 310552)) kB, as the sampler's percentage counts.
    EXPECT_EQ(detail->memTotal, 16318604ull * 1024);
    EXPECT_EQ(detail->memUsed, 2209544ull * 1024);
    EXPECT_EQ(detail->swapTotal, 2097148ull * 1024);
    // The difference is 1024 kB, so 1 MiB of swap is in use.
    EXPECT_EQ(detail->swapUsed, (2097148ull - 2096124) * 1024);
}

TEST(ParseMemoryDetail, FiguresThatDoNotAddUpNeverGoBelowZero) {
    // Free memory and buffers come to 110 kB of a total of 100, and free swap exceeds total swap.
    // Plain unsigned subtraction would wrap to huge numbers here; both used figures must be 0.
    const auto detail = parseMemoryDetail(
        "MemTotal: 100 kB\nMemFree: 90 kB\nBuffers: 20 kB\nCached: 0 kB\nSReclaimable: 0 kB\n"
        "SwapTotal: 0 kB\nSwapFree: 8 kB\n");
    ASSERT_TRUE(detail);
    EXPECT_EQ(*detail, (MemoryDetail{102400, 0, 0, 0}));
}

TEST(ParseMemoryDetail, RefusesMissingAndMalformedFigures) {
    const std::string good =
        "MemTotal: 100 kB\nMemFree: 10 kB\nBuffers: 1 kB\nCached: 1 kB\nSReclaimable: 1 kB\n";
    // Each text breaks one thing: a swap line missing, a value that is no number, a wrong unit, no
    // unit, or a number that no longer fits in 64 bits once multiplied by 1024.
    for (const std::string& text : {
             std::string{},
             good,  // no swap lines
             good + "SwapTotal: 8 kB\n",
             good + "SwapTotal: 8 kB\nSwapFree: x kB\n",
             good + "SwapTotal: 8 MB\nSwapFree: 8 kB\n",
             good + "SwapTotal: 8\nSwapFree: 8 kB\n",
             good + "SwapTotal: 18446744073709551615 kB\nSwapFree: 8 kB\n",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseMemoryDetail(text));
    }
    // A missing folder comes back as an error value too.
    EXPECT_FALSE(readMemoryDetail("/telvix/no/such/proc"));
}

}  // namespace
}  // namespace telvix::monitor
