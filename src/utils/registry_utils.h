#pragma once
// Registry helpers of the utility library: direct reads and writes, and the
// registry-object style functions that report through a Boolean.
#include <stdexcept>
#include <string>

#include "platform/registry.h"

namespace qb::utils {

using HKey = platform::reg::HKey;
using platform::reg::kHKeyClassesRoot;
using platform::reg::kHKeyCurrentUser;
using platform::reg::kHKeyLocalMachine;

// Raised where a registry read meets a value of the wrong type.
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Direct API.
std::string ReadRegString(HKey root, const std::string& key, const std::string& name);
std::string ReadMachineString(const std::string& key, const std::string& name);
std::string ReadClassesString(const std::string& key, const std::string& name);
void WriteRegString(HKey root, const std::string& key, const std::string& name, const std::string& text);
void WriteMachineString(const std::string& key, const std::string& name, const std::string& text);
void DeleteMachineKey(const std::string& key);
bool MachineKeyExists(const std::string& key);
// Throws ERegistryException when the value is not a REG_DWORD.
bool ReadUserDWord(const std::string& key, const std::string& name, int& number);
int GetAppliedDPI();

// Registry-object functions.
bool RegWriteValue(HKey root, const std::string& key, const std::string& name, const std::string& value,
                   int type);
bool RegReadValue(HKey root, const std::string& key, const std::string& name, std::string& text, int type,
                  bool view64);
bool RegWriteString(HKey root, const std::string& key, const std::string& name, const std::string& text);
bool RegReadString(HKey root, const std::string& key, const std::string& name, std::string& text,
                   bool view64);
bool RegValueExists(HKey root, const std::string& key, const std::string& name, bool view64);
bool RegKeyExists(HKey root, const std::string& key, bool view64);
bool RegRemoveValue(HKey root, const std::string& key, const std::string& name, bool view64);
bool RegRemoveKey(HKey root, const std::string& key, bool view64);

}  // namespace qb::utils
