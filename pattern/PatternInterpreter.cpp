// Pattern interpreter: a switch inside a loop over the instruction list, with
// an explicit backtracking stack. Choice points push the address of their
// alternative (and, beneath it, the state it must restore); a failure pops
// the latest address and resumes there. Attempts start at each character in
// turn and the first path that reaches Succeed wins, so this is first-found
// matching, not longest match.
//
// Limits: there is no step limit, and nested loops can backtrack
// exponentially; the program's own patterns use lazy loops followed by
// literal text, which keeps runs linear in practice. The stack grows with the
// number of open choice points; when it cannot grow the run fails rather than
// lose an entry and answer wrongly. Case is ignored by folding each text
// character as it is read, which gives the same spans as searching a
// lower-cased copy without making one.
//
// Attempts that cannot succeed on their first characters are skipped; the
// scan for a literal start compares eight characters at a time, which is why
// a run is given the length of its buffer as well as the terminating zero.
//
// Every read of the end of text is noted. An attempt that failed without
// reading it would fail the same way on any longer text, so a failed run
// reports the first attempt that did read it (retryFrom); a caller that
// appends text and searches again starts there and never repeats the rest.
#include "pattern/PatternInterpreter.h"

#include "base/AsciiCase.h"

#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

template <bool IgnoreCase>
char16_t Read(const char16_t *text, int pos)
{
    return IgnoreCase ? AsciiCase::Fold(text[pos]) : text[pos];
}

bool InRanges(char16_t c, const Instruction *range, const Instruction *end)
{
    for (; range < end; range += 2)
        if (c >= range[0].operand && c <= range[1].operand)
            return true;
    return false;
}

// Characters that may begin a match: first, or its other case when case is ignored.
struct CasePair
{
    char16_t lower;
    char16_t upper;

    bool Has(char16_t c) const { return c == lower || c == upper; }
};

template <bool IgnoreCase>
CasePair CasesOf(char16_t c)
{
    return {c, IgnoreCase && c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c};
}

// The first position at or after from where the text holds first followed by
// second, or first at the end of text, or the end of text itself; length when
// there is none. Eight positions are compared at a time.
int FindPair(const char16_t *text, int from, int length, CasePair first, CasePair second)
{
#ifdef __SSE2__
    const __m128i firstLower = _mm_set1_epi16(short(first.lower));
    const __m128i firstUpper = _mm_set1_epi16(short(first.upper));
    const __m128i secondLower = _mm_set1_epi16(short(second.lower));
    const __m128i secondUpper = _mm_set1_epi16(short(second.upper));
    const __m128i zero = _mm_setzero_si128();
    for (; from + 9 <= length; from += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + from));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + from + 1));
        const __m128i firstHits = _mm_or_si128(_mm_cmpeq_epi16(here, firstLower), _mm_cmpeq_epi16(here, firstUpper));
        const __m128i secondHits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(next, secondLower),
                                                             _mm_cmpeq_epi16(next, secondUpper)),
                                                _mm_cmpeq_epi16(next, zero));
        const __m128i hits = _mm_or_si128(_mm_and_si128(firstHits, secondHits), _mm_cmpeq_epi16(here, zero));
        if (const int mask = _mm_movemask_epi8(hits))
            return from + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; from < length && text[from]; ++from)
        if (first.Has(text[from]) && (second.Has(text[from + 1]) || !text[from + 1]))
            return from;
    return from;
}

// The first attempt start at or after from that can get past the start set,
// or length when there is none. An attempt whose literal start runs into the
// end of text has read it: it is where a search over a longer text resumes.
template <bool IgnoreCase>
int NextStart(const PatternStartSet &set, const char16_t *text, int length, int from, int &retry)
{
    if (!set.active)
        return from;
    if (set.prefix.empty()) {
        while (from < length && text[from] && !set.Accepts(Read<IgnoreCase>(text, from)))
            ++from;
        return from < length && text[from] ? from : length;
    }
    const int prefixLength = int(set.prefix.size());
    const CasePair first = CasesOf<IgnoreCase>(set.prefix[0]);
    // A one-character prefix pairs with any second character.
    const CasePair second = prefixLength > 1 ? CasesOf<IgnoreCase>(set.prefix[1]) : CasePair{0, 0};
    for (;; ++from) {
        if (prefixLength > 1) {
            from = FindPair(text, from, length, first, second);
        } else {
            while (from < length && text[from] && !first.Has(text[from]))
                ++from;
        }
        if (from >= length || !text[from])
            return length;
        int i = 1;
        while (i < prefixLength && Read<IgnoreCase>(text, from + i) == set.prefix[i])
            ++i;
        if (i == prefixLength)
            return from;
        if (!text[from + i]) {
            if (retry < 0)
                retry = from;
            return length;
        }
    }
}

template <bool IgnoreCase>
bool Run(const PatternProgram &program, const char16_t *text, int length, MatchContext &context, int *end)
{
    const Instruction *code = program.instructions.data();
    const PatternStartSet &startSet = program.startSet;
    context.groups.assign(program.groupCount, MatchSpan{});
    context.slotValues.assign(program.slotCount, 0);
    context.scanReach.assign(program.instructions.size(), MatchSpan{});
    if (context.stack.size() < 256)
        context.stack.resize(256);
    int *stack = context.stack.data();
    int capacity = int(context.stack.size());
    int *slotValues = context.slotValues.data();
    MatchSpan *groups = context.groups.data();
    MatchSpan *scanReach = context.scanReach.data();

    int depth = 0;
    int retry = -1;
    bool readEnd = false;
    bool found = false;

    // Makes room for n more entries, growing the stack as it fills.
    const auto reserve = [&](int n) {
        if (depth + n < capacity)
            return true;
        try {
            context.stack.resize(std::size_t(2 * depth + 4 + n));
        } catch (const std::bad_alloc &) {
            return false;
        }
        stack = context.stack.data();
        capacity = int(context.stack.size());
        return true;
    };

    int start = text[0] ? NextStart<IgnoreCase>(startSet, text, length, 0, retry) : 0;
    int pos = start;
    int ip = 0;
    context.matchStart = pos;
    if (text[0] && start >= length)
        goto done;

    for (;;) {
        const Instruction &in = code[ip];
        switch (in.kind) {
        case Opcode::Nop:
            ++ip;
            continue;
        case Opcode::Char: {
            const char16_t c = Read<IgnoreCase>(text, pos);
            if (c != char16_t(in.operand)) {
                readEnd = readEnd || !c;
                goto backtrack;
            }
            // The end of text matches without moving past it.
            if (c)
                ++pos;
            else
                readEnd = true;
            ++ip;
            continue;
        }
        case Opcode::Any:
            if (!text[pos]) {
                readEnd = true;
                goto backtrack;
            }
            ++pos;
            ++ip;
            continue;
        case Opcode::InClass:
        case Opcode::NotInClass: {
            const char16_t c = Read<IgnoreCase>(text, pos);
            if (!c) {
                readEnd = true;
                goto backtrack;
            }
            if (InRanges(c, &in + 1, code + in.operand) != (in.kind == Opcode::InClass))
                goto backtrack;
            ++pos;
            ip = in.operand;
            continue;
        }
        case Opcode::Range:
        case Opcode::Return:
            goto backtrack;
        case Opcode::Jump:
            ip = in.operand;
            continue;
        case Opcode::Call:
        case Opcode::PushPos:
        case Opcode::PushSlot:
        case Opcode::PushGroup:
            if (!reserve(in.kind == Opcode::PushGroup ? 2 : 1)) {
                // A lost entry would give a wrong answer; the run fails instead.
                retry = 0;
                goto done;
            }
            if (in.kind == Opcode::Call) {
                stack[++depth] = ip + 1;
                ip = in.operand;
                continue;
            }
            if (in.kind == Opcode::PushPos) {
                stack[++depth] = pos;
            } else if (in.kind == Opcode::PushSlot) {
                stack[++depth] = slotValues[in.operand];
            } else {
                stack[++depth] = groups[in.operand].start;
                stack[++depth] = groups[in.operand].end;
            }
            ++ip;
            continue;
        case Opcode::LazyScan: {
            // The continuation begins with Char first; everywhere else it would fail at once.
            // Attempts from neighbouring starts scan the same stretch, so its end is kept.
            const char16_t first = char16_t(code[in.operand].operand);
            MatchSpan &reach = scanReach[ip];
            if (reach.start >= 0 && reach.start <= pos && pos <= reach.end) {
                pos = reach.end;
            } else {
                const Instruction &test = code[ip + 2];
                const bool inClass = test.kind == Opcode::InClass;
                reach.start = pos;
                for (char16_t c; (c = Read<IgnoreCase>(text, pos)) && c != first;) {
                    if (InRanges(c, &test + 1, code + test.operand) != inClass)
                        break;
                    ++pos;
                }
                reach.end = pos;
            }
            const char16_t c = Read<IgnoreCase>(text, pos);
            if (c != first) {
                readEnd = readEnd || !c;
                goto backtrack;
            }
            if (!reserve(2)) {
                retry = 0;
                goto done;
            }
            stack[++depth] = pos;
            stack[++depth] = ip + 1;
            ip = in.operand;
            continue;
        }
        case Opcode::LazyResume: {
            pos = stack[depth--];
            const Instruction &test = code[ip + 1];
            if (InRanges(Read<IgnoreCase>(text, pos), &test + 1, code + test.operand) != (test.kind == Opcode::InClass))
                goto backtrack;
            ++pos;
            ip = in.operand;
            continue;
        }
        case Opcode::PopPos:
            pos = stack[depth--];
            ++ip;
            continue;
        case Opcode::PopSlot:
            slotValues[in.operand] = stack[depth--];
            ++ip;
            continue;
        case Opcode::PopGroup:
            groups[in.operand].end = stack[depth--];
            groups[in.operand].start = stack[depth--];
            ++ip;
            continue;
        case Opcode::SavePos:
            slotValues[in.operand] = pos;
            ++ip;
            continue;
        case Opcode::LoadPos:
            pos = slotValues[in.operand];
            ++ip;
            continue;
        case Opcode::SaveDepth:
            slotValues[in.operand] = depth;
            ++ip;
            continue;
        case Opcode::LoadDepth:
            depth = slotValues[in.operand];
            ++ip;
            continue;
        case Opcode::NoProgressFail:
            if (pos == slotValues[in.operand])
                goto backtrack;
            ++ip;
            continue;
        case Opcode::GroupStart:
            groups[in.operand].start = pos;
            ++ip;
            continue;
        case Opcode::GroupEnd:
            groups[in.operand].end = pos;
            ++ip;
            continue;
        case Opcode::BackRef: {
            // A group that holds no complete text yet stands for the empty text.
            const MatchSpan group = groups[in.operand];
            const int length = group.start >= 0 && group.end > group.start ? group.end - group.start : 0;
            for (int i = 0; i < length; ++i) {
                const char16_t c = Read<IgnoreCase>(text, pos + i);
                readEnd = readEnd || !c;
                if (c != Read<IgnoreCase>(text, group.start + i))
                    goto backtrack;
            }
            pos += length;
            ++ip;
            continue;
        }
        case Opcode::Advance:
            if (readEnd && retry < 0)
                retry = start;
            readEnd = false;
            // The end of text is tried as a start only when the text is empty.
            if (!text[start] || !text[start + 1])
                goto done;
            start = NextStart<IgnoreCase>(startSet, text, length, start + 1, retry);
            if (start >= length)
                goto done;
            pos = start;
            depth = 0;
            ip = 0;
            context.matchStart = pos;
            continue;
        case Opcode::Fail:
            // Anchored: the only attempt starts where the run does.
            retry = 0;
            goto done;
        case Opcode::Succeed:
            context.matchEnd = pos;
            found = true;
            goto done;
        }
    backtrack:
        if (depth == 0)
            goto done;
        ip = stack[depth--];
    }

done:
    context.depth = depth;
    context.retryFrom = found ? pos : (retry < 0 ? length : retry);
    if (end)
        *end = pos;
    return found;
}

} // namespace

bool PatternInterpreter::Run(const PatternProgram &program, const char16_t *text, int length, MatchContext &context,
                             int *end)
{
    return program.caseSensitive ? ::Run<false>(program, text, length, context, end)
                                 : ::Run<true>(program, text, length, context, end);
}
