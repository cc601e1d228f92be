/*
 * Pins down the form of an answer by writing frames, reading them back and feeding the parser
 * broken ones. A frame is a tag, a space, the body's length in decimal, a line end, the body and
 * another line end, as in "lscpu 1\nx\n". The length alone says where a body ends, so it may hold
 * line ends and NUL bytes.
 */
#include "privileged/answer.h"

#include <gtest/gtest.h>

#include <string>

namespace telvix::privileged {
namespace {

TEST(Answer, FramesReadBackAsWritten) {
    std::string answer;
    appendFrame(answer, "uname", "Linux host 6.1\nsecond line");
    appendFrame(answer, "dmidecode-bios", "");
    // The explicit 17 counts the 16 characters written and the literal's own terminating NUL, so
    // the body has a NUL inside and one at its end.
    appendFrame(answer, "lscpu", std::string("nul\0and\nnewline\n", 17));
    const auto frames = parseAnswer(answer);
    ASSERT_TRUE(frames) << frames.error();
    const std::vector<Frame> expected{{"uname", "Linux host 6.1\nsecond line"},
                                      {"dmidecode-bios", ""},
                                      {"lscpu", std::string("nul\0and\nnewline\n", 17)}};
    EXPECT_EQ(*frames, expected);
    EXPECT_TRUE(parseAnswer("")->empty());
}

TEST(Answer, AnythingOutsideTheFormIsAnError) {
    // Errors count frames from 1. In "uname 3\nLinux\n" the body is "Lin" and a "u" stands where
    // the line end must be, so the frame is reported as cut short.
    const struct {
        const char* name;
        std::string answer;
        const char* error;
    } cases[] = {
        {"no length", "done\n\n", "frame 1: no valid tag"},
        {"empty tag", " 0\n\n", "frame 1: no valid tag"},
        {"upper-case tag", "Done 0\n\n", "frame 1: no valid tag"},
        {"tag too long", std::string(33, 'a') + " 0\n\n", "frame 1: no valid tag"},
        {"length with a sign", "done +0\n\n", "frame 1: no valid length"},
        {"length with a leading zero", "done 01\nx\n", "frame 1: no valid length"},
        {"length with a space", "done 1 \nx\n", "frame 1: no valid length"},
        {"length past the limit", "done 16777217\n", "frame 1: no valid length"},
        {"length that overflows", "done 99999999999999999999999\n", "frame 1: no valid length"},
        {"header without its line end", "done 0", "frame 1: no valid length"},
        {"body cut short", "uname 5\nLin", "frame 1: cut short"},
        {"body without its line end", "uname 5\nLinux", "frame 1: cut short"},
        {"body longer than its length", "uname 3\nLinux\n", "frame 1: cut short"},
        {"bytes after the last frame", "done 0\n\nx", "frame 2: no valid tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = parseAnswer(c.answer);
        ASSERT_FALSE(frames);
        EXPECT_EQ(frames.error(), c.error);
    }
}

}  // namespace
}  // namespace telvix::privileged
