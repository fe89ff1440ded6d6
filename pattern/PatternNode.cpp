/*
 * Renders a PatternNode tree as indented text for inspection. AppendLines walks the tree depth
 * first, each parent before its children, adding one line per node. NodeText gives each line's
 * label, with ClassText and QuantifierName supplying the details for classes and repeats. Dump
 * joins the lines with newlines, leaving no trailing newline.
 */
#include "pattern/PatternNode.h"

#include "pattern/QuotedCharacter.h"

#include <QStringList>

namespace {

QString QuantifierName(PatternNode::Quantifier quantifier)
{
    switch (quantifier) {
    case PatternNode::Quantifier::Star: return QStringLiteral("Star");
    case PatternNode::Quantifier::Plus: return QStringLiteral("Plus");
    case PatternNode::Quantifier::Optional: return QStringLiteral("Optional");
    case PatternNode::Quantifier::LazyStar: return QStringLiteral("LazyStar");
    case PatternNode::Quantifier::LazyPlus: return QStringLiteral("LazyPlus");
    case PatternNode::Quantifier::LazyOptional: return QStringLiteral("LazyOptional");
    }
    // An unlisted quantifier gives an empty name, so the line reads "Repeat " alone.
    return {};
}

QString ClassText(const PatternNode &node)
{
    QString text = node.negated ? QStringLiteral("Class not") : QStringLiteral("Class");
    // A range whose bounds are equal prints as one character; negated ranges (a,z) and (_,_) give
    // "Class not 'a'-'z' '_'".
    for (const auto &[low, high] : node.ranges) {
        text += QLatin1Char(' ') + QuotedCharacter(low);
        if (high != low)
            text += QLatin1Char('-') + QuotedCharacter(high);
    }
    return text;
}

QString NodeText(const PatternNode &node)
{
    switch (node.kind) {
    case PatternNode::Kind::Sequence: return QStringLiteral("Sequence");
    case PatternNode::Kind::Alternative: return QStringLiteral("Alternative");
    case PatternNode::Kind::Repeat: return QStringLiteral("Repeat ") + QuantifierName(node.quantifier);
    case PatternNode::Kind::Group: return QStringLiteral("Group");
    // Capture and BackRef labels show the group number, as in "Capture 0".
    case PatternNode::Kind::Capture: return QStringLiteral("Capture %1").arg(node.number);
    case PatternNode::Kind::NotAhead: return QStringLiteral("NotAhead");
    case PatternNode::Kind::Literal: return QStringLiteral("Literal ") + QuotedCharacter(node.ch);
    case PatternNode::Kind::EndOfText: return QStringLiteral("EndOfText");
    case PatternNode::Kind::Any: return QStringLiteral("Any");
    case PatternNode::Kind::Class: return ClassText(node);
    case PatternNode::Kind::BackRef: return QStringLiteral("BackRef %1").arg(node.number);
    }
    return {};
}

void AppendLines(const PatternNode &node, int depth, QStringList &lines)
{
    // Indentation is two blanks per level, so a grandchild at depth 2 starts with four blanks; the
    // recursion goes as deep as the tree.
    lines.append(QString(2 * depth, QLatin1Char(' ')) + NodeText(node));
    for (const auto &child : node.children)
        AppendLines(*child, depth + 1, lines);
}

} // namespace

QString PatternNode::Dump() const
{
    QStringList lines;
    AppendLines(*this, 0, lines);
    return lines.join(QLatin1Char('\n'));
}
