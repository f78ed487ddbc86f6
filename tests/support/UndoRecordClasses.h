#pragma once

// The class of each undo record the program's history holds, told by the record object itself,
// so that a test can hold the kind each record gives against the kind the table has for its
// class. The record classes live private to their editors: only their objects can be asked.
#include "model/CDiagramUndoRecord.h"
#include "model/UndoHistory.h"
#include "model/UndoRecordKinds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

namespace korvalin::test {

/// The name of the record's own class, without its namespaces.
inline std::string RecordClassName(const CDiagramUndoRecord& record)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> full(abi::__cxa_demangle(typeid(record).name(), nullptr, nullptr, &status),
                                                      std::free);
    std::string name = status == 0 && full ? full.get() : typeid(record).name();
    if (const std::size_t colons = name.rfind("::"); colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

/// Expects the record to give the kind the table lists for its class.
inline void ExpectTheKindOfItsClass(const CDiagramUndoRecord& record)
{
    const std::string name = RecordClassName(record);
    for (const UndoRecordClass& c : kUndoRecordClasses)
        if (c.name == name) {
            EXPECT_EQ(record.GetKind(), c.kind) << name << " gives a kind that is not its own";
            return;
        }
    ADD_FAILURE() << "the record class " << name << " has no kind of its own in the table";
}

/// Expects every record of the program's history, committed or open, to give the kind of its
/// class; returns the classes met. The history keeps its records.
inline std::set<std::string> ExpectTheRecordsInTheHistoryGiveTheirClassesKinds()
{
    std::set<std::string> met;
    UndoHistory::Instance().Forget([&met](const CDiagramUndoRecord& record) {
        ExpectTheKindOfItsClass(record);
        met.insert(RecordClassName(record));
        return false;
    });
    return met;
}

}  // namespace korvalin::test
