#pragma once

// The public half of the key that signs the project's program and player
// packages (base64 of an Ed25519 public key). It is the default of
// SERVICE/package_public_key and of the updater's "sign_key"; the secret half
// is kept off the repository by whoever makes releases.
namespace PackageKey {
inline constexpr const char *ProjectPublicKey = "o9I6OItWB7l+H4sso8BzfyhWSpB7na3dvr+PqD9r5n4=";
}
