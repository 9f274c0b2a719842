// The visual format language: a one-line picture of views along one axis.
//
//   format     := ("H:" | "V:")? ("|" connection)? view (connection view)* (connection "|")?
//   view       := "[" name ("(" predicate ("," predicate)* ")")? "]"
//   connection := "" (touching) | "-" (standard space) | "-" spacing "-"
//   spacing    := positive number | metric | "(" predicate ("," predicate)* ")"
//   predicate  := ("==" | "<=" | ">=")? (number | metric | view name) ("@" (number | metric))?
//
// The standard space is 8 points between views and 20 to the superview's edge. A view's
// predicates constrain its width (H) or height (V); a view name there means that view's.
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// These are passed to space() as its `standard` argument when a connection is "-" alone.
constexpr double kStandardSpacing = 8;
constexpr double kStandardSuperviewSpacing = 20;

// These values are the Error codes, counting up from 1: syntax 1, unknown view 2, unknown metric
// 3, no superview 4, bad options 5, bad priority 6.
enum FormatErrorCode { kSyntax = 1, kUnknownView, kUnknownMetric, kNoSuperview, kBadOptions, kBadPriority };

// The defaults make a bare number mean "== number" at required priority.
struct Predicate {
  LayoutRelation relation = LayoutRelation::Equal;
  double constant = 0;
  std::shared_ptr<View> view;  // set: relative to this view's size
  LayoutPriority priority = kLayoutPriorityRequired;
};

struct Connection {
  // An empty predicate list with standard unset means the two neighbours touch, with a spacing of
  // 0.
  bool standard = false;  // "-" alone
  std::vector<Predicate> predicates;  // empty and not standard: the two touch
};

struct ViewSpec {
  std::shared_ptr<View> view;
  std::vector<Predicate> predicates;
  // This is the index just after '[', where the name starts, used to place the caret under an
  // unknown name.
  std::size_t position;
};

// Reads the format left to right, with pos_ as the cursor. On failure, fail() stores the error
// with a caret at pos_, and each helper returns false or nullopt up the chain.
class Parser {
 public:
  Parser(std::string_view format, const std::map<std::string, double>& metrics,
         const std::map<std::string, std::shared_ptr<View>>& views)
      : s_(format), metrics_(metrics), views_(views) {}

  std::optional<Error> error;
  bool vertical = false;
  // A value is present only when the format has the matching '|'.
  std::optional<Connection> leading, trailing;  // to the superview's edges
  std::vector<ViewSpec> sequence;
  // After a successful parse, between has exactly one entry fewer than sequence.
  std::vector<Connection> between;  // between[i]: from sequence[i] to sequence[i + 1]
  // These are the positions of the '|' characters, kept for a caret if the bar later turns out to
  // have no superview.
  std::size_t leadingBar = 0, trailingBar = 0;

  // With no "H:" or "V:" prefix the format is horizontal. A '|' or a view not followed by '-' gets
  // an empty Connection, which means touching.
  bool parse() {
    if (s_.substr(0, 2) == "H:" || s_.substr(0, 2) == "V:") {
      vertical = s_[0] == 'V';
      pos_ = 2;
    }
    if (peek('|')) {
      leadingBar = pos_++;
      leading = Connection{};
      // "|" straight before "[" leaves leading empty, so the first view touches the edge.
      if (peek('-') && !connection(*leading)) return false;
    }
    for (;;) {
      if (!peek('[')) return fail(kSyntax, sequence.empty() ? "Expected a view" : "Expected a view after the connection");
      ViewSpec spec;
      if (!view(spec)) return false;
      sequence.push_back(std::move(spec));
      // Ending right after a view is allowed, so "[a]" alone is a whole format.
      if (pos_ == s_.size()) return true;
      Connection next;
      if (peek('-') && !connection(next)) return false;
      if (peek('|')) {
        trailingBar = pos_++;
        trailing = std::move(next);
        if (pos_ != s_.size()) return fail(kSyntax, "Nothing may follow the superview's '|'");
        return true;
      }
      if (!peek('[')) return fail(kSyntax, "Expected '[', '-' or '|'");
      between.push_back(std::move(next));
    }
  }

  // The text has three lines: the reason, the format, and spaces up to pos_ followed by '^'. pos_
  // is clamped to the format's length, so a failure at the end points just past the last
  // character.
  bool fail(int code, const std::string& reason) {
    std::string text = "Unable to parse constraint format: " + reason + "\n" + std::string(s_) + "\n" +
                       std::string(std::min(pos_, s_.size()), ' ') + "^";
    error = Error::withDescription(kLayoutFormatErrorDomain, code, text);
    return false;
  }
  // Lets the builder move the caret, for example to a bar's position or to 0 for option errors,
  // before calling fail().
  void at(std::size_t position) { pos_ = position; }

 private:
  bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
  // substr clamps at the end of the string, so a token that runs past the end never matches.
  bool take(std::string_view token) {
    if (s_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }

  // A name starts with a letter or '_' and continues with letters, digits or '_'. If the first
  // character does not qualify, the empty string is returned and pos_ is unchanged.
  std::string name() {
    std::size_t start = pos_;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (pos_ < s_.size() && letter(s_[pos_]))
      while (pos_ < s_.size() && (letter(s_[pos_]) || digit(s_[pos_]))) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  // Takes an optional sign, then a run of digits and dots holding at least one digit. from_chars
  // must consume the whole run, so "1.2.3" fails. On failure pos_ is restored so that name() can
  // try the same characters.
  std::optional<double> number() {
    std::size_t start = pos_;
    if (peek('-') || peek('+')) ++pos_;
    bool digits = false;
    while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.')) {
      digits = digits || s_[pos_] != '.';
      ++pos_;
    }
    if (!digits) {
      pos_ = start;
      return std::nullopt;
    }
    // from_chars does not accept a leading '+', so it is skipped; "-" is left for from_chars to
    // read.
    const char* first = s_.data() + start + (s_[start] == '+' ? 1 : 0);
    double value = 0;
    auto [end, ec] = std::from_chars(first, s_.data() + pos_, value);
    if (ec != std::errc() || end != s_.data() + pos_ || !std::isfinite(value)) {
      pos_ = start;
      return std::nullopt;
    }
    return value;
  }

  // A number or a metric's value; nothing (with the error set) otherwise.
  std::optional<double> value(bool allowViews, std::shared_ptr<View>* viewOut) {
    if (auto n = number()) return n;
    std::size_t start = pos_;
    std::string key = name();
    if (key.empty()) {
      fail(kSyntax, allowViews ? "Expected a number, a metric or a view name" : "Expected a number or a metric");
      return std::nullopt;
    }
    if (auto m = metrics_.find(key); m != metrics_.end()) {
      if (!std::isfinite(m->second)) {
        pos_ = start;
        fail(kUnknownMetric, "The metric '" + key + "' is not a finite number");
        return std::nullopt;
      }
      return m->second;
    }
    if (allowViews && viewOut)
      if (auto v = views_.find(key); v != views_.end() && v->second) {
        *viewOut = v->second;
        return 0.0;
      }
    // The caret goes back to the start of the unknown key.
    pos_ = start;
    fail(kUnknownMetric, "'" + key + "' is not a key in the metrics" + (allowViews ? " or views dictionary" : " dictionary"));
    return std::nullopt;
  }

  bool predicate(Predicate& p, bool allowViews) {
    // The relation is optional; without one the default Equal stays.
    if (take("=="))
      p.relation = LayoutRelation::Equal;
    else if (take("<="))
      p.relation = LayoutRelation::LessThanOrEqual;
    else if (take(">="))
      p.relation = LayoutRelation::GreaterThanOrEqual;
    auto v = value(allowViews, &p.view);
    if (!v) return false;
    p.constant = *v;
    if (take("@")) {
      std::size_t at = pos_;
      // A priority may be a number or a metric, but never a view; both 0 and 1001 fall outside the
      // allowed range.
      auto priority = value(false, nullptr);
      if (!priority) return false;
      if (!(*priority > 0 && *priority <= kLayoutPriorityRequired)) {
        // The caret for a bad priority points just after '@'.
        pos_ = at;
        return fail(kBadPriority, "A priority must be greater than 0 and at most 1000");
      }
      p.priority = static_cast<LayoutPriority>(*priority);
    }
    return true;
  }

  bool predicateList(std::vector<Predicate>& out, bool allowViews) {
    // The caller has checked for '(' already.
    ++pos_;  // '('
    do {
      Predicate p;
      if (!predicate(p, allowViews)) return false;
      out.push_back(std::move(p));
    } while (take(","));
    if (!take(")")) return fail(kSyntax, "Expected ')' or ','");
    return true;
  }

  bool connection(Connection& c) {
    // The caller has checked for '-' already. A '-' directly followed by '[' or '|' is the
    // standard space.
    ++pos_;  // '-'
    if (peek('[') || peek('|')) {
      c.standard = true;
      return true;
    }
    if (peek('(')) {
      if (!predicateList(c.predicates, false)) return false;
    } else {
      // Only a predicate takes a sign: "-(-10)-", never "--10-".
      if ((peek('-') || peek('+')) && pos_ + 1 < s_.size() &&
          ((s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9') || s_[pos_ + 1] == '.'))
        return fail(kSyntax, "A spacing without parentheses must be a positive number or a metric; write -(-10)-");
      // A bare spacing becomes one "==" predicate at required priority.
      Predicate p;
      auto v = value(false, nullptr);
      if (!v) return false;
      p.constant = *v;
      c.predicates.push_back(p);
    }
    // A spacing at the very end, as in "[a]-", fails earlier, in value().
    if (!take("-")) return fail(kSyntax, "Expected '-' after the spacing");
    return true;
  }

  bool view(ViewSpec& spec) {
    ++pos_;  // '['
    spec.position = pos_;
    std::string key = name();
    if (key.empty()) return fail(kSyntax, "Expected a view name");
    auto found = views_.find(key);
    if (found == views_.end() || !found->second) {
      // A missing key or a null view both count as unknown, with the caret under the name.
      pos_ = spec.position;
      return fail(kUnknownView, "'" + key + "' is not a key in the views dictionary");
    }
    spec.view = found->second;
    if (peek('(') && !predicateList(spec.predicates, true)) return false;
    if (!take("]")) return fail(kSyntax, "Expected ']'");
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  const std::map<std::string, double>& metrics_;
  const std::map<std::string, std::shared_ptr<View>>& views_;
};

struct Edges {
  LayoutAttribute start, end;
  // Right to left: the start edge is Right, and positions fall along the format.
  bool reversed;  // right to left: positions fall along the format
};

// A vertical format ignores the direction bits. A horizontal one accepts only the three known
// directions; any other value gives nullopt, reported as a bad option.
std::optional<Edges> edgesFor(bool vertical, LayoutFormatOptions options) {
  if (vertical) return Edges{LayoutAttribute::Top, LayoutAttribute::Bottom, false};
  switch (options & kLayoutFormatDirectionMask) {
    case kLayoutFormatDirectionLeadingToTrailing: return Edges{LayoutAttribute::Leading, LayoutAttribute::Trailing, false};
    case kLayoutFormatDirectionLeftToRight: return Edges{LayoutAttribute::Left, LayoutAttribute::Right, false};
    case kLayoutFormatDirectionRightToLeft: return Edges{LayoutAttribute::Right, LayoutAttribute::Left, true};
    default: return std::nullopt;
  }
}

}  // namespace

// Parses, checks the direction and alignment options, and only then builds constraints. The order
// is: for each view its size predicates, then (from the second view on) the spacing to the
// previous view and its alignments; the leading edge next, and the trailing edge last. Constraints
// are made but not activated, and any error returns no constraints.
Expected<std::vector<std::shared_ptr<LayoutConstraint>>> LayoutConstraint::constraintsWithVisualFormat(
    std::string_view format, LayoutFormatOptions options, const std::map<std::string, double>& metrics,
    const std::map<std::string, std::shared_ptr<View>>& views) {
  Parser parser(format, metrics, views);
  if (!parser.parse()) return *parser.error;

  auto edges = edgesFor(parser.vertical, options);
  if (!edges) {
    parser.at(0);
    parser.fail(kBadOptions, "The direction option is not one of the three directions");
    return *parser.error;
  }
  // Alignment runs across the format's axis.
  std::vector<LayoutAttribute> alignments;
  // Each alignment bit's number equals a LayoutAttribute value. Bits are read in ascending order,
  // so alignments come out in attribute order.
  LayoutFormatOptions alignment = options & kLayoutFormatAlignmentMask;
  for (int bit = 1; bit < 16; ++bit) {
    if (!(alignment & (LayoutFormatOptions{1} << bit))) continue;
    auto attribute = static_cast<LayoutAttribute>(bit);
    // An alignment must be an edge or a centre, and it must run across the format: horizontal
    // attributes only in V formats, vertical ones only in H formats.
    bool known = bit <= int(LayoutAttribute::CenterY) && attribute != LayoutAttribute::Width &&
                 attribute != LayoutAttribute::Height;
    bool horizontalAttribute = attribute == LayoutAttribute::Left || attribute == LayoutAttribute::Right ||
                               attribute == LayoutAttribute::Leading || attribute == LayoutAttribute::Trailing ||
                               attribute == LayoutAttribute::CenterX;
    if (!known || horizontalAttribute != parser.vertical) {
      parser.at(0);
      parser.fail(kBadOptions, "The options ask for an alignment that is not across the format's direction");
      return *parser.error;
    }
    alignments.push_back(attribute);
  }

  std::vector<std::shared_ptr<LayoutConstraint>> out;
  // View predicates constrain width in H formats and height in V formats.
  const LayoutAttribute size = parser.vertical ? LayoutAttribute::Height : LayoutAttribute::Width;
  // "later edge R earlier edge + c"; right to left swaps the two, so that c stays a distance.
  auto space = [&](LayoutItem earlier, LayoutAttribute earlierEdge, LayoutItem later, LayoutAttribute laterEdge,
                   const Connection& connection, double standard) {
    std::vector<Predicate> predicates = connection.predicates;
    // A connection with no predicates gives one "==" at required priority, with a constant of
    // standard or 0.
    if (predicates.empty()) {
      Predicate p;
      p.constant = connection.standard ? standard : 0;
      predicates.push_back(p);
    }
    for (const Predicate& p : predicates) {
      // Right to left, between views a then b: the edges are Left then Right, and the constraint
      // is a.left R b.right + c, so c is still the positive distance between them.
      auto c = edges->reversed ? make(earlier, earlierEdge, p.relation, later, laterEdge, 1, p.constant)
                               : make(later, laterEdge, p.relation, earlier, earlierEdge, 1, p.constant);
      c->setPriority(p.priority);
      out.push_back(std::move(c));
    }
  };

  const auto& sequence = parser.sequence;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    for (const Predicate& p : sequence[i].predicates) {
      // A predicate naming a view ties the two sizes with constant 0; otherwise the size is
      // compared with the constant alone, with an empty second item.
      auto c = p.view ? make(sequence[i].view, size, p.relation, p.view, size, 1, 0)
                      : make(sequence[i].view, size, p.relation, {}, LayoutAttribute::NotAnAttribute, 1, p.constant);
      c->setPriority(p.priority);
      out.push_back(std::move(c));
    }
    if (i > 0) {
      space(sequence[i - 1].view, edges->end, sequence[i].view, edges->start, parser.between[i - 1], kStandardSpacing);
      // Alignment ties only neighbours, with a zero constant and no setPriority call.
      for (LayoutAttribute a : alignments)
        out.push_back(make(sequence[i - 1].view, a, LayoutRelation::Equal, sequence[i].view, a, 1, 0));
    }
  }
  if (parser.leading) {
    // Only the view next to each bar is checked for a superview; this check runs after the other
    // constraints are built, and those are dropped on failure.
    auto superview = sequence.front().view->superview();
    if (!superview) {
      parser.at(parser.leadingBar);
      parser.fail(kNoSuperview, "Unable to interpret '|': the view next to it has no superview");
      return *parser.error;
    }
    space(superview, edges->start, sequence.front().view, edges->start, *parser.leading, kStandardSuperviewSpacing);
  }
  if (parser.trailing) {
    auto superview = sequence.back().view->superview();
    if (!superview) {
      parser.at(parser.trailingBar);
      parser.fail(kNoSuperview, "Unable to interpret '|': the view next to it has no superview");
      return *parser.error;
    }
    // The trailing space is superview.end = last.end + c, the superview being the later item.
    space(sequence.back().view, edges->end, superview, edges->end, *parser.trailing, kStandardSuperviewSpacing);
  }
  return out;
}

}  // namespace platform::ui
