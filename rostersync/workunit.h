#pragma once
// The change downloads: the rows flagged as changed on the web side (internet_modified = 1)
// written as quote-comma lines into _downch.txt / _downas.txt in the current folder, for the
// host to import. Nothing in the remote tables changes.
class TWexoWeb;

void DownloadChurchChanges(TWexoWeb* form);
void DownloadAssemblyChanges(TWexoWeb* form);
