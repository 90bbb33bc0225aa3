#pragma once
// Internal: the typed evaluation tree of an xBase expression. Every node has one static
// type; its parent calls the evaluation method of that type only.

#include <memory>
#include <string>
#include <vector>

#include "db/xbase/xbexpr.h"

namespace vcl::xbase {

// Raised by nodes on a run-time fault; TXBaseExpression turns it into EDatabaseError.
struct RuntimeFault {
    std::string Why;
};

class Node {
public:
    Node(TXBaseType type, std::int32_t width, int pos) : Type(type), Width(width), Pos(pos) {}
    virtual ~Node() = default;

    virtual void Text(const TXBaseContext& c, std::string& out) const;
    virtual double Number(const TXBaseContext& c) const;
    virtual std::int32_t Date(const TXBaseContext& c) const;
    virtual bool Logical(const TXBaseContext& c) const;
    // Literals, and what the parser folded into one.
    virtual bool IsConstant() const { return false; }

    TXBaseType Type;
    std::int32_t Width;  // characters, for character nodes
    int Pos;             // 1-based position in the text, for messages
};
using NodePtr = std::unique_ptr<Node>;

// ---- literals ----
class ConstText final : public Node {
public:
    ConstText(std::string v, int pos);
    void Text(const TXBaseContext&, std::string& out) const override { out = Value; }
    bool IsConstant() const override { return true; }
    std::string Value;
};
class ConstNumber final : public Node {
public:
    ConstNumber(double v, int pos) : Node(xtNumeric, 0, pos), Value(v) {}
    double Number(const TXBaseContext&) const override { return Value; }
    bool IsConstant() const override { return true; }
    double Value;
};
class ConstDate final : public Node {
public:
    ConstDate(std::int32_t v, int pos) : Node(xtDate, 0, pos), Value(v) {}
    std::int32_t Date(const TXBaseContext&) const override { return Value; }
    bool IsConstant() const override { return true; }
    std::int32_t Value;
};
class ConstLogical final : public Node {
public:
    ConstLogical(bool v, int pos) : Node(xtLogical, 0, pos), Value(v) {}
    bool Logical(const TXBaseContext&) const override { return Value; }
    bool IsConstant() const override { return true; }
    bool Value;
};

// ---- field references ----
// Reads a field of the record buffer as the xBase type of its data type; null reads blank.
class FieldRef final : public Node {
public:
    FieldRef(TXBaseType type, const TXBaseField& field, int pos);
    void Text(const TXBaseContext& c, std::string& out) const override;
    double Number(const TXBaseContext& c) const override;
    std::int32_t Date(const TXBaseContext& c) const override;
    bool Logical(const TXBaseContext& c) const override;
    TFieldSlot Slot;
};

// ---- operators ----
enum class BinOp { Add, Sub, Mul, Div, Mod, Pow, And, Or };
class Binary final : public Node {
public:
    Binary(TXBaseType type, std::int32_t width, int pos, BinOp op, NodePtr a, NodePtr b)
        : Node(type, width, pos), Op(op), A(std::move(a)), B(std::move(b)) {}
    void Text(const TXBaseContext& c, std::string& out) const override;
    double Number(const TXBaseContext& c) const override;
    std::int32_t Date(const TXBaseContext& c) const override;
    bool Logical(const TXBaseContext& c) const override;
    BinOp Op;
    NodePtr A, B;
};

class Negate final : public Node {
public:
    Negate(NodePtr a, int pos) : Node(xtNumeric, 0, pos), A(std::move(a)) {}
    double Number(const TXBaseContext& c) const override { return -A->Number(c); }
    NodePtr A;
};

class Not final : public Node {
public:
    Not(NodePtr a, int pos) : Node(xtLogical, 0, pos), A(std::move(a)) {}
    bool Logical(const TXBaseContext& c) const override { return !A->Logical(c); }
    NodePtr A;
};

enum class CmpOp { Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains };
class Compare final : public Node {
public:
    Compare(int pos, CmpOp op, NodePtr a, NodePtr b, bool exact)
        : Node(xtLogical, 0, pos), Op(op), A(std::move(a)), B(std::move(b)), Exact(exact) {}
    bool Logical(const TXBaseContext& c) const override;
    CmpOp Op;
    NodePtr A, B;
    bool Exact;
};

// ---- functions ----
enum class Fn {
    Upper, Lower, Trim, LTrim, AllTrim, Str, Val, Dtos, Dtoc, Ctod, Substr, Left, Right, Iif, Len, Space,
    Replicate, At, Empty, Today, Year, Month, Day, RecNo, Deleted, Abs, Int, Round, Max, Min
};
class Call final : public Node {
public:
    Call(TXBaseType type, std::int32_t width, int pos, Fn fn, std::vector<NodePtr> args)
        : Node(type, width, pos), F(fn), Args(std::move(args)) {}
    void Text(const TXBaseContext& c, std::string& out) const override;
    double Number(const TXBaseContext& c) const override;
    std::int32_t Date(const TXBaseContext& c) const override;
    bool Logical(const TXBaseContext& c) const override;
    Fn F;
    std::vector<NodePtr> Args;
};

// ---- helpers shared with the parser ----
// Characters (code points) of UTF-8 text.
std::int32_t CharCount(const std::string& s);
// Pads with blanks or cuts to exactly `width` characters.
void FitWidth(std::string& s, std::int32_t width);
// Dates: TDateTime day number <-> "YYYYMMDD" (blank date <-> 8 blanks).
std::string DateToDtos(std::int32_t date);
// CTOD: reads text in the order of FormatSettings().ShortDateFormat; blank on failure.
std::int32_t CtodValue(const std::string& text);
// Evaluates a constant node once.
NodePtr Fold(NodePtr node);

} // namespace vcl::xbase
