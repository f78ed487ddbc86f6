#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

namespace detail {
class Statement;
}

/// @brief Moves a recordset's members to and from its columns, in the order the recordset
/// lists them: one member function per column type, called from DoFieldExchange.
///
/// Column names are the program's own constants; values only ever travel as bound parameters.
class FieldExchange {
public:
    enum class Op {
        Names,  ///< collect the column names in order
        Read,   ///< fill the members from the current row of a statement
        Write,  ///< bind the members as parameters 1.. (counter columns are skipped)
        Clear,  ///< empty every member: numbers 0, texts "", the date 0, flags false, nulls null
    };
    struct Column {
        std::string name;
        bool counter;
    };

    explicit FieldExchange(Op op, detail::Statement* statement = nullptr) : op_(op), statement_(statement) {}

    /// A 32-bit column; a counter column is assigned by the database and never written.
    void Long(const char* column, std::int32_t& value, bool counter = false);
    void Short(const char* column, std::int16_t& value);
    void Text(const char* column, std::string& value);
    /// A text column whose null stays apart from the empty text.
    void NullableText(const char* column, std::optional<std::string>& value);
    void Bool(const char* column, bool& value);
    /// Days since 30 December 1899, as the automation date.
    void Date(const char* column, double& value);

    /// Reading: passes over one column that no member takes.
    void SkipColumn() { ++column_; }

    const std::vector<Column>& Columns() const { return columns_; }

private:
    /// Advances to the next column; false when the member is not to be touched.
    bool Next(const char* column, bool counter, int& index);
    /// One member: read with `read`, bound with `write`, or emptied.
    template <class T, class Read, class Write>
    void Move(const char* column, bool counter, T& value, Read read, Write write);

    Op op_;
    detail::Statement* statement_;
    std::vector<Column> columns_;
    int column_ = 0;
    int parameter_ = 0;
};

}  // namespace korvalin
