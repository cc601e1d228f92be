#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/timestamp.h"
#include "snapshot/profile_value.h"

namespace telvix::snapshot {

// An immutable text shared by every snapshot captured from it.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string text)
        : m_text(std::make_shared<const std::string>(std::move(text))) {}

    std::string_view view() const {
        return m_text ? std::string_view(*m_text) : std::string_view();
    }
    bool empty() const { return view().empty(); }
    // True when both share the very same text object.
    bool sameAs(const SharedText& other) const { return m_text == other.m_text; }

private:
    std::shared_ptr<const std::string> m_text;
};

// One captured record; never changed after capture, so copies share the profile.
struct Snapshot {
    common::Timestamp TS;
    double CPU = 0;
    double RAM = 0;
    double NetUpBps = 0;
    double NetDownBps = 0;
    std::shared_ptr<const ProfileMap> Profile;  // null means "no map"
    SharedText ProfileText;                     // empty when not included
};

}  // namespace telvix::snapshot
