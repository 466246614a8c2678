// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Message.h"

#include <optional>
#include <utility>

namespace contour {

// Either a value or the French message that explains why there is none.
template <typename T> class Outcome
{
public:
    Outcome(T value) : value_(std::move(value)) {}
    Outcome(Message refusal) : refusal_(std::move(refusal)) {}

    bool ok() const { return value_.has_value(); }
    const T& value() const { return *value_; }
    const Message& refusal() const { return *refusal_; }

private:
    std::optional<T> value_;
    std::optional<Message> refusal_;
};

} // namespace contour
