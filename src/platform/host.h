#pragma once
// The machine the core runs on. On the emulated host one folder holds a whole
// Windows machine (registry hives, drives, message log, desktop); on Win32 the
// root is only used for emulation-only bookkeeping and may stay empty.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qb::platform {

// QB_HOST_ROOT, else $XDG_DATA_HOME/quillbox-host, else ~/.local/share/quillbox-host.
// Created (with its drive_c skeleton) on first use.
std::filesystem::path HostRoot();

// Points this process at another host root; an empty path goes back to the
// environment's choice. Tests use it through the host fixture.
void SetHostRoot(const std::filesystem::path& root);

// Host settings live in "<root>/host.conf" as Name=Value lines (names ignore
// letter case). They describe the emulated machine: WindowsMajor, WindowsMinor,
// ComputerName, UserName, DenyGlobalObjects, ...
std::string HostSetting(std::string_view name, std::string_view fallback = {});
void SetHostSetting(std::string_view name, std::string_view value);

// The folder that holds the host's UNC tree: "\\server\share" is
// <UncRoot>/server/share. The host setting "UncRoot" names it (a relative
// name is taken from the host root), so that several hosts, each with its
// own computer name, user and registry, can see one network share; by
// default it is <root>/unc.
std::filesystem::path UncRoot();

// Drops every cache keyed on the current host (tests call it between hosts).
void ResetHostCaches();
// Registers a cache reset for ResetHostCaches; layers above the platform use
// it for their process-wide caches and singletons.
void OnHostReset(std::function<void()> hook);

}  // namespace qb::platform
