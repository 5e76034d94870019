#pragma once

#include <QString>
#include <libssh/libssh.h>

// What a user is shown about a public key.

// SHA-256 digest of the key blob as ssh-keygen -l shows it: "SHA256:" and
// the digest in base64 without padding.
QString SshSha256Fingerprint(ssh_key key);
// The key's size in bits as OpenSSH reports it (RSA/DSA modulus, curve size).
int SshKeyBits(ssh_key key);
// "ssh-rsa", "ssh-ed25519", ...
QString SshKeyTypeName(ssh_key key);
