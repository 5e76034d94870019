#pragma once

#include <QString>
#include <libssh/libssh.h>

// What a user is shown about a public key.

// MD5 digest of the key blob as 16 lower-case hex bytes joined by ":".
QString SshMd5Fingerprint(ssh_key key);
// The key's size in bits as OpenSSH reports it (RSA/DSA modulus, curve size).
int SshKeyBits(ssh_key key);
// "ssh-rsa", "ssh-ed25519", ...
QString SshKeyTypeName(ssh_key key);
