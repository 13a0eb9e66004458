#pragma once

#include <cstdint>
#include <string_view>

// Token type numbers, shared by the tokenizer, the evaluator and the built-ins.
namespace TokenType {

constexpr int32_t kOther = 1; // names not in the tables (variables, user functions, keys), ":"

// Assignment operators.
constexpr int32_t kAssign = 2;
constexpr int32_t kAndAssign = 3;
constexpr int32_t kShiftLeftAssign = 4;
constexpr int32_t kOrAssign = 5;
constexpr int32_t kShiftRightAssign = 6;
constexpr int32_t kXorAssign = 7;
constexpr int32_t kDivideAssign = 8;
constexpr int32_t kMinusAssign = 9;
constexpr int32_t kModuloAssign = 10;
constexpr int32_t kTimesAssign = 11;
constexpr int32_t kPlusAssign = 12;

// Operators between two operands, punctuation and literals.
constexpr int32_t kTimes = 13;
constexpr int32_t kBitAnd = 14;
constexpr int32_t kShiftLeft = 15;
constexpr int32_t kBitOr = 16;
constexpr int32_t kShiftRight = 17;
constexpr int32_t kBitXor = 18;
constexpr int32_t kComma = 19;
constexpr int32_t kDecrement = 20;
constexpr int32_t kEqual = 21;
constexpr int32_t kArrow = 22;
constexpr int32_t kNot = 23;
constexpr int32_t kDoubleLiteral = 24;
constexpr int32_t kDivide = 25;
constexpr int32_t kGreater = 26;
constexpr int32_t kGreaterEqual = 27;
constexpr int32_t kIdentical = 28;
constexpr int32_t kNotIdentical = 29;
constexpr int32_t kIncrement = 30;
constexpr int32_t kNotEqual = 31; // "!=" and "<>"
constexpr int32_t kIntegerLiteral = 32;
constexpr int32_t kOpenBrace = 33;
constexpr int32_t kOpenParenthesis = 34;
constexpr int32_t kOpenBracket = 35;
constexpr int32_t kLess = 36;
constexpr int32_t kLessEqual = 37;
constexpr int32_t kLogicalAnd = 38;
constexpr int32_t kLogicalOr = 39;
constexpr int32_t kMinus = 40;
constexpr int32_t kModulo = 41;
constexpr int32_t kDot = 42;
constexpr int32_t kMethodDot = 43; // a "." before a name directly followed by "("
constexpr int32_t kPlus = 44;
constexpr int32_t kStringLiteral = 45;
constexpr int32_t kCloseBrace = 46;
constexpr int32_t kCloseParenthesis = 47;
constexpr int32_t kCloseBracket = 48;
constexpr int32_t kSemicolon = 49;

// Variable markers "$" and "#".
constexpr int32_t kMarker = 50;
constexpr int32_t kMarkerRead = 51;   // before a name followed by ",", "{", ")" or ";"
constexpr int32_t kMarkerAssign = 52; // before a name followed by "="

// Keywords and built-in names (the whole table is in qvprogramstore_tokenize.cpp).
constexpr int32_t kShellExecute = 53;
constexpr int32_t kAddLink = 54;
constexpr int32_t kArray = 56;
constexpr int32_t kArraySearch = 57;
constexpr int32_t kDo = 72;
constexpr int32_t kElse = 73;
constexpr int32_t kEval = 77;
constexpr int32_t kFor = 80;
constexpr int32_t kFunction = 81;
constexpr int32_t kGetValueInt = 87;
constexpr int32_t kGetValueString = 88;
constexpr int32_t kIf = 91;
constexpr int32_t kReturn = 125;
constexpr int32_t kSetToVar = 130;
constexpr int32_t kWhile = 149;

// Names with a method form.
constexpr int32_t kArrayLength = 58;
constexpr int32_t kHasValue = 89;
constexpr int32_t kHasValueNoCase = 90;
constexpr int32_t kInsert = 92;
constexpr int32_t kIsArray = 93;
constexpr int32_t kIsEmpty = 96;
constexpr int32_t kIsEmpty2 = 97;
constexpr int32_t kIsInt = 98;
constexpr int32_t kIsNotEmpty = 99;
constexpr int32_t kIsNotSet = 100;
constexpr int32_t kIsSet = 101;
constexpr int32_t kIsString = 102;
constexpr int32_t kIsZero = 104;
constexpr int32_t kLtrim = 107;
constexpr int32_t kReset = 119;
constexpr int32_t kResetArray = 120;
constexpr int32_t kResetInt = 121;
constexpr int32_t kResetStringSetCase = 122;
constexpr int32_t kResetStringSetNoCase = 123;
constexpr int32_t kResetString = 124;
constexpr int32_t kRtrim = 126;
constexpr int32_t kStringLength = 133;
constexpr int32_t kToFloat = 140;
constexpr int32_t kToInt = 141;
constexpr int32_t kToLower = 142;
constexpr int32_t kToUpper = 145;
constexpr int32_t kTrim = 146;
constexpr int32_t kUnset = 148;

constexpr int32_t kFirstKeyword = 53;
constexpr int32_t kLastKeyword = 150;

// Names the batch job serves.
constexpr int32_t kCurrentTarget = 20001;
constexpr int32_t kCurrentTargetWithRedirect = 20002;
constexpr int32_t kProgressMessage = 20003;
constexpr int32_t kAddTarget = 20004;
constexpr int32_t kAddTargetASync = 20005;

// The type of a keyword, built-in or host name; 0 for any other text.
int32_t keywordType(std::u16string_view name);

} // namespace TokenType
