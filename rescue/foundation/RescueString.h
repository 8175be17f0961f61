// The library's growable 8-bit string, with its stream form and the escaping
// that keeps a string on one line of a text file.
#ifndef RESCUE_STRING_H
#define RESCUE_STRING_H

#include <cstdint>
#include <cstdio>

class RescueContext;

class RescueString {
 public:
  char* text;         // owned, zero-terminated, or null (absent text)
  uint64_t capacity;  // bytes allocated for text; 0 without a buffer

  RescueString();
  explicit RescueString(const char* source);
  explicit RescueString(int initialCapacity);
  RescueString(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueString();

  RescueString(const RescueString&) = delete;
  RescueString& operator=(const RescueString&) = delete;

  const char* CStr();
  int64_t Length() const;
  void Concat(const char* source);
  RescueString* Append(const char* source);
  void AppendChar(char c);
  RescueString* AppendNumber(int64_t value);
  RescueString* Assign(const char* source);
  RescueString* AssignFrom(const RescueString* other);
  void Adopt(char* heapBuffer);
  int16_t Equals(const char* other) const;
  int16_t EndsWithNoCase(const char* suffix) const;
  void Escape();
  void Unescape();
  void Write(RescueContext* context, FILE* stream) const;

 private:
  void ConcatBytes(const char* source, uint64_t length);
};

#endif
