#pragma once

// Driving the sequencer's modal dialogs in the offscreen tests: answers in order, children by
// name, and the two buttons every dialog has.

#include <functional>
#include <initializer_list>

#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include "modal_answerer.h"

namespace seqtools_test {

// Runs call while the answers handle the dialogs it opens, in order.
inline bool Answered(std::initializer_list<tlv_test::ModalAnswerer::Answer> answers, const std::function<bool()>& call)
{
    tlv_test::ModalAnswerer answerer;
    for (const auto& a : answers)
        answerer.Then(a);
    const bool result = call();
    EXPECT_EQ(answerer.Answered(), int(answers.size()));
    return result;
}

template <typename T> T* Child(QWidget* modal, const char* name)
{
    auto* w = modal->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void Ok(QWidget* m) { tlv_test::ClickChild(m, "btnOk"); }
inline void Cancel(QWidget* m) { tlv_test::ClickChild(m, "btnCancel"); }

} // namespace seqtools_test
